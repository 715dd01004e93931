/*
 * Counts the bytes held under a mutex and blocks each new share until it fits.
 */
#include "queue/memory_budget.h"

namespace ostrel {

MemoryBudget::Share::Share(MemoryBudget& budget, std::uint64_t bytes)
    : budget_(budget), bytes_(bytes) {
  std::unique_lock lock(budget_.mutex_);
  // With a budget of 100 and 60 held, a share of 40 enters, while one of 41 waits.
  budget_.released_.wait(
      lock, [this] { return budget_.held_ == 0 || budget_.held_ + bytes_ <= budget_.bytes_; });
  budget_.held_ += bytes_;
}

MemoryBudget::Share::~Share() {
  {
    std::lock_guard lock(budget_.mutex_);
    budget_.held_ -= bytes_;
  }
  // Waiters want different amounts, so waking just one could pick a share that still does not fit.
  budget_.released_.notify_all();
}

}  // namespace ostrel
