#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/jpeg_preview.h"

namespace ostrel {

// A preview made from an image: its thumbnail written as a bitmap to a temporary file in
// the queue folder, waiting to be renamed to its entry's name, or why it could not be made.
struct PreparedPreview {
  PreviewFailure failure = PreviewFailure::kNone;
  int writeError = 0;  // errno when the bitmap could not be written
  std::string file;    // the temporary bitmap; empty after a failure
  std::string sha256;  // of the image's bytes, fed by the decoder's reads; empty after a failure

  bool ok() const { return failure == PreviewFailure::kNone && writeError == 0; }
};

// Decodes the image (hashing the bytes it reads) and writes its thumbnail to a new temporary
// file in `folder`.
PreparedPreview PreparePreview(const std::string& imagePath, const std::string& folder);

// Threads, one per core, that make previews ahead of the adding loop. Jobs run in the order
// submitted; the pool owns its threads and joins them when it goes.
class PreviewPool {
 public:
  struct Job;

  explicit PreviewPool(unsigned threadCount);
  ~PreviewPool();
  PreviewPool(const PreviewPool&) = delete;
  PreviewPool& operator=(const PreviewPool&) = delete;

  std::shared_ptr<Job> Submit(const std::string& imagePath, const std::string& folder);
  // The job's outcome, once it is done; a job no thread has begun yet runs right here.
  PreparedPreview Wait(const std::shared_ptr<Job>& job);
  // The job's outcome is not wanted: its file is removed, now or when it is done.
  void Cancel(const std::shared_ptr<Job>& job);

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<std::shared_ptr<Job>> waiting_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The previews of one adding loop (a folder, a drop), made ahead in the loop's order. The
// loop still adds image by image; each add takes its preview from here when one was planned
// for it. Whatever is not taken is thrown away when the batch ends.
class PreviewBatch {
 public:
  PreviewBatch(PreviewPool& pool, std::string folder, std::vector<std::string> imagePaths);
  ~PreviewBatch();
  PreviewBatch(const PreviewBatch&) = delete;
  PreviewBatch& operator=(const PreviewBatch&) = delete;

  // The preview planned for the image, waited for; none when none was planned (or it was
  // taken already). Planned images before it in the loop's order were passed over.
  std::optional<PreparedPreview> Take(const std::string& imagePath);

 private:
  void SubmitAhead();

  PreviewPool& pool_;
  std::string folder_;
  std::vector<std::string> planned_;
  // By plan index, up to the last one submitted; null for those passed over unsubmitted.
  std::vector<std::shared_ptr<PreviewPool::Job>> jobs_;
  std::size_t next_ = 0;  // the first planned image not taken or passed over
  std::size_t ahead_;     // how many jobs may wait ahead of the loop
};

}  // namespace ostrel
