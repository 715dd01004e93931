#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ostrel {

// The bytes that work running at once may hold. A share is granted when it fits beside the
// shares held; one larger than the whole budget is granted when nothing is held, and then
// runs alone.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t bytes) : bytes_(bytes) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Held from construction, which waits for it, to destruction.
  class Share {
   public:
    Share(MemoryBudget& budget, std::uint64_t bytes);
    ~Share();
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;

   private:
    MemoryBudget& budget_;
    std::uint64_t bytes_;
  };

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  const std::uint64_t bytes_;
  std::uint64_t held_ = 0;
};

}  // namespace ostrel
