#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <streambuf>

#include "updatelog/TraceRing.h"

namespace selkin {

// An output stream whose every line goes into a TraceRing, so that a tracer that
// writes to a std::ostream (the command line's TracingSerialDriver) feeds an
// update's log unchanged. Like any std::ostream it takes one writer at a time;
// the tracer serialises its lines. Nothing is allocated per line.
class TraceRingStream final : public std::ostream {
 public:
  explicit TraceRingStream(TraceRing& ring);

 private:
  class LineBuffer final : public std::streambuf {
   public:
    explicit LineBuffer(TraceRing& ring) : ring_(ring) {}

   protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

   private:
    void Append(const char* text, std::size_t count);

    TraceRing& ring_;
    // The line so far, until its line break; what does not fit is cut off.
    std::array<char, TraceRing::kLineCapacity + 1> pending_{};
    std::size_t pendingLength_ = 0;
  };

  LineBuffer buffer_;
};

}  // namespace selkin
