/*
 * Swaps and calls the report under one non-recursive mutex, so a report must not call either
 * method.
 */
#include "awake/AwakeKeeper.h"

namespace selkin {

void AwakeKeeper::SetReport(Report report) {
  std::lock_guard<std::mutex> lock(mutex_);
  report_ = std::move(report);
}

void AwakeKeeper::Tell(const std::string& line) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (report_) report_(line);
}

}  // namespace selkin
