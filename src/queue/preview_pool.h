#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/decoder_memory.h"
#include "platform/image/jpeg_preview.h"

namespace ostrel {

// A preview made from an image: its thumbnail written as a bitmap to a temporary file in
// the queue folder, waiting to be renamed to its entry's name, or why it could not be made.
struct PreparedPreview {
  PreviewFailure failure = PreviewFailure::kNone;
  int writeError = 0;  // errno when the bitmap could not be written
  std::string file;    // the temporary bitmap; empty after a failure

  bool ok() const { return failure == PreviewFailure::kNone && writeError == 0; }
};

// Decodes the image and writes its thumbnail to a new temporary file in `folder`.
PreparedPreview PreparePreview(const std::string& imagePath, const std::string& folder);

// The memory that preview decodings running at once may hold: 256 MB or a quarter of the
// machine, whichever is smaller.
std::uint64_t PreviewMemoryBudget(std::uint64_t physicalBytes);

// Threads, one per core, that make previews ahead of the adding loop. Jobs start in the
// order submitted, as many at once as the memory budget holds by the estimate of what each
// decoding will hold (one larger than the whole budget runs alone); a job that must wait for
// memory leaves its thread to the jobs behind it. The pool owns its threads and joins them
// when it goes.
class PreviewPool {
 public:
  struct Job;
  struct Options {
    unsigned threadCount = 1;
    std::uint64_t memoryBudget = PreviewMemoryBudget(PhysicalMemoryBytes());
    // What a job does (a test counts the decodings running at once around it).
    std::function<PreparedPreview(const std::string& imagePath, const std::string& folder)>
        prepare = PreparePreview;
  };

  explicit PreviewPool(unsigned threadCount);
  explicit PreviewPool(Options options);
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
  // The next job a thread may start now, the memory it will hold counted in; none once the
  // pool stops.
  std::shared_ptr<Job> NextJob(std::unique_lock<std::mutex>& lock);
  std::uint64_t MemoryOf(Job& job, std::unique_lock<std::mutex>& lock);
  bool Fits(std::uint64_t bytes) const;
  void Release(std::uint64_t bytes);
  PreparedPreview Prepare(const Job& job);

  Options options_;
  std::mutex mutex_;
  std::condition_variable work_, done_, memory_;
  std::deque<std::shared_ptr<Job>> waiting_;
  std::deque<std::shared_ptr<Job>> deferred_;  // estimated, waiting for memory
  std::uint64_t held_ = 0;                     // what the decodings running now hold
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
