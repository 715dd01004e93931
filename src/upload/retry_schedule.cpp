/*
 * Hands out the waits between retries in order, one per call.
 */
#include "upload/retry_schedule.h"

namespace ostrel {

RetrySchedule::RetrySchedule()
    : delays_({std::chrono::seconds(15), std::chrono::seconds(60), std::chrono::minutes(5)}) {}

std::optional<std::chrono::milliseconds> RetrySchedule::NextDelay() {
  // With three waits, the fourth call gives none until Reset.
  if (attempt_ >= static_cast<int>(delays_.size()))
    return std::nullopt;
  return delays_[static_cast<std::size_t>(attempt_++)];
}

}  // namespace ostrel
