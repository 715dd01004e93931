#pragma once

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

// When a run that ended on connection trouble is tried again: 15 s after the first such end,
// then 60 s, then 5 min; after the third retry the program gives up. A test may give other
// waits.
class RetrySchedule {
 public:
  RetrySchedule();
  explicit RetrySchedule(std::vector<std::chrono::milliseconds> delays)
      : delays_(std::move(delays)) {}

  // The wait before the next retry, or none when the tries are used up. Each call uses one.
  std::optional<std::chrono::milliseconds> NextDelay();
  // How many retries were scheduled so far (1 for the first).
  int attempt() const { return attempt_; }
  // A run that ends without connection trouble, a Stop or a change of the queue's settings
  // starts the count again.
  void Reset() { attempt_ = 0; }

 private:
  std::vector<std::chrono::milliseconds> delays_;
  int attempt_ = 0;
};

}  // namespace ostrel
