#include "upload/retry_schedule.h"

#include <array>

namespace ostrel {

namespace {
constexpr std::array<std::chrono::seconds, 3> kDelays = {
    std::chrono::seconds(15), std::chrono::seconds(60), std::chrono::minutes(5)};
}  // namespace

std::optional<std::chrono::seconds> RetrySchedule::NextDelay() {
  if (attempt_ >= static_cast<int>(kDelays.size()))
    return std::nullopt;
  return kDelays[static_cast<std::size_t>(attempt_++)];
}

}  // namespace ostrel
