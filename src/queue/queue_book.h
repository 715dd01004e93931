#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

// The queue as the window counts it: the queued image paths (lower-cased, A-Z only) and the
// counters of the summary. Every change goes through one of the operations below.
class QueueBook {
 public:
  bool Contains(const std::string& lowerPath) const;

  // An entry was added (or restored) for an image of `bytes`.
  void Add(std::string lowerPath, std::uint64_t bytes);
  // The user deleted an entry; the byte sum never goes below nothing, since the image may
  // have grown since it was added.
  void Delete(const std::string& lowerPath, std::uint64_t bytes);
  // An uploaded image leaves the list; the counters keep it as queued and uploaded.
  void Forget(const std::string& lowerPath);
  void CountUploaded(std::int32_t images, std::uint64_t bytes);
  // At the end of a run with nothing left queued, the summary starts again from zero.
  void ResetCountersIfEmpty();

  const std::vector<std::string>& list() const { return list_; }
  std::int32_t count() const { return count_; }
  std::uint64_t bytes() const { return bytes_; }
  std::int32_t uploadedCount() const { return uploadedCount_; }
  std::uint64_t uploadedBytes() const { return uploadedBytes_; }

 private:
  std::vector<std::string> list_;
  std::uint64_t bytes_ = 0, uploadedBytes_ = 0;
  std::int32_t uploadedCount_ = 0, count_ = 0;
};

}  // namespace ostrel
