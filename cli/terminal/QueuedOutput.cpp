#include "cli/terminal/QueuedOutput.h"

#include <cerrno>
#include <cstring>

namespace selkin {

QueuedOutput::QueuedOutput(std::ostream& target, std::string what, std::size_t capacity,
                           FailureNote failures)
    : channel_(std::make_shared<Channel>(target, std::move(what), capacity, std::move(failures))),
      buffer_(*channel_),
      stream_(&buffer_),
      writer_([channel = channel_] { Write(channel); }) {}

QueuedOutput::~QueuedOutput() {
  if (!writer_.joinable()) return;
  std::unique_lock lock(channel_->mutex);
  channel_->stopping = true;
  channel_->changed.notify_all();
  lock.unlock();
  // Joined only when it has already stopped: a destructor does not wait for
  // an output that is stopped.
  if (channel_->done.Wait(std::chrono::nanoseconds::zero())) {
    writer_.join();
  } else {
    writer_.detach();
  }
}

bool QueuedOutput::Finish(const OutputPatience& patience) {
  if (!writer_.joinable()) return true;
  {
    std::lock_guard lock(channel_->mutex);
    channel_->stopping = true;
    channel_->changed.notify_all();
  }
  if (patience.Wait(channel_->done, std::nullopt)) {
    writer_.join();
    return true;
  }
  writer_.detach();
  return false;
}

QueuedOutput::Buffer::int_type QueuedOutput::Buffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char c = traits_type::to_char_type(ch);
  xsputn(&c, 1);
  return ch;
}

std::streamsize QueuedOutput::Buffer::xsputn(const char* bytes, std::streamsize count) {
  const auto size = static_cast<std::size_t>(count);
  std::lock_guard lock(channel_.mutex);
  if (channel_.stopping) return count;
  if (channel_.queued.size() + size > channel_.capacity) {
    ++channel_.droppedWrites;
  } else {
    channel_.queued.append(bytes, size);
    channel_.changed.notify_all();
  }
  // Taken either way: a dropped write is no error of the writer's.
  return count;
}

void QueuedOutput::Write(const std::shared_ptr<Channel>& channel) {
  std::unique_lock lock(channel->mutex);
  for (;;) {
    channel->changed.wait(lock, [&] {
      return !channel->queued.empty() || channel->droppedWrites != 0 || channel->stopping;
    });
    if (channel->queued.empty() && channel->droppedWrites == 0) break;
    std::string text;
    text.swap(channel->queued);
    if (channel->droppedWrites != 0) {
      text += "selkin-flash: " + std::to_string(channel->droppedWrites) + ' ' + channel->what +
              " were dropped: the output was not being read\n";
      channel->droppedWrites = 0;
    }
    lock.unlock();
    errno = 0;
    channel->target.write(text.data(), static_cast<std::streamsize>(text.size()));
    channel->target.flush();
    if (!channel->target) {
      const int error = errno;
      channel->target.clear();  // the next piece is tried afresh
      channel->writeFailed = true;
      const FailureNote& note = channel->failures;
      if (note.err != nullptr && !channel->failureTold) {
        channel->failureTold = true;
        *note.err << "selkin-flash: " << note.name << " cannot be written"
                  << (error != 0 ? std::string(": ") + std::strerror(error) : std::string())
                  << note.after << '\n';
      }
      if (note.err != nullptr && note.divert) *note.err << text;
      if (note.err != nullptr) *note.err << std::flush;
    }
    lock.lock();
  }
  lock.unlock();
  channel->done.Notify();
}

}  // namespace selkin
