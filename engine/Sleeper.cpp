/*
 * Blocks the calling thread for at least the requested time, possibly longer.
 */
#include "engine/Sleeper.h"

#include <thread>

namespace selkin {

void RealSleeper::Sleep(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace selkin
