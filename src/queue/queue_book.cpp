/*
 * Keeps the lower-cased paths now queued beside running totals that outlive them, so a path can
 * leave the list while its image still counts in the summary.
 */
#include "queue/queue_book.h"

#include <algorithm>

namespace ostrel {

namespace {

void RemoveFirst(std::vector<std::string>& list, const std::string& value) {
  // One match goes per call: a path added twice stays listed once, and an absent path changes
  // nothing.
  if (auto it = std::find(list.begin(), list.end(), value); it != list.end())
    list.erase(it);
}

}  // namespace

bool QueueBook::Contains(const std::string& lowerPath) const {
  return std::find(list_.begin(), list_.end(), lowerPath) != list_.end();
}

void QueueBook::Add(std::string lowerPath, std::uint64_t bytes) {
  count_ += 1;
  bytes_ += bytes;
  list_.push_back(std::move(lowerPath));
}

void QueueBook::Delete(const std::string& lowerPath, std::uint64_t bytes) {
  count_ -= 1;
  // With 100 bytes counted and 150 given, min takes off 100 and leaves 0, where the unsigned
  // subtraction would wrap.
  bytes_ -= std::min(bytes_, bytes);
  RemoveFirst(list_, lowerPath);
}

void QueueBook::Forget(const std::string& lowerPath) {
  RemoveFirst(list_, lowerPath);
}

void QueueBook::CountUploaded(std::int32_t images, std::uint64_t bytes) {
  uploadedBytes_ += bytes;
  uploadedCount_ += images;
}

void QueueBook::ResetCountersIfEmpty() {
  if (!list_.empty())
    return;
  count_ = 0;
  bytes_ = 0;
  uploadedCount_ = 0;
  uploadedBytes_ = 0;
}

}  // namespace ostrel
