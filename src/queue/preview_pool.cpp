#include "queue/preview_pool.h"

#include <algorithm>
#include <new>

#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"
#include "platform/image/bmp_writer.h"

namespace ostrel {

struct PreviewPool::Job {
  enum class State { kWaiting, kRunning, kDone, kOver };
  std::string imagePath, folder;
  State state = State::kWaiting;
  bool cancelled = false;
  PreparedPreview result;
};

namespace {

void RemovePreviewFile(const PreparedPreview& preview) {
  if (!preview.file.empty())
    RemoveFileQuietly(preview.file);
}

PreparedPreview PrepareCaught(const std::string& imagePath, const std::string& folder) {
  try {
    return PreparePreview(imagePath, folder);
  } catch (const std::bad_alloc&) {
    return {PreviewFailure::kTooLarge, 0, {}};
  }
}

}  // namespace

PreparedPreview PreparePreview(const std::string& imagePath, const std::string& folder) {
  PreparedPreview preview;
  const JpegThumbnail thumbnail = MakeJpegThumbnail(imagePath);
  preview.failure = thumbnail.failure;
  if (!preview.ok())
    return preview;
  const std::string file = UniqueTemporaryPath(folder, "preview");
  preview.writeError = WriteBmp24(file, thumbnail.image);
  if (preview.writeError == 0)
    preview.file = file;
  return preview;
}

PreviewPool::PreviewPool(unsigned threadCount) {
  for (unsigned i = 0; i < std::max(1u, threadCount); ++i)
    threads_.emplace_back([this] { Work(); });
}

PreviewPool::~PreviewPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_)
    thread.join();
}

std::shared_ptr<PreviewPool::Job> PreviewPool::Submit(const std::string& imagePath,
                                                      const std::string& folder) {
  auto job = std::make_shared<Job>();
  job->imagePath = imagePath;
  job->folder = folder;
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(job);
  }
  work_.notify_one();
  return job;
}

void PreviewPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_)
      return;
    std::shared_ptr<Job> job = std::move(waiting_.front());
    waiting_.pop_front();
    if (job->state != Job::State::kWaiting)
      continue;  // cancelled, or run by its taker
    job->state = Job::State::kRunning;
    lock.unlock();
    PreparedPreview result = PrepareCaught(job->imagePath, job->folder);
    lock.lock();
    if (job->cancelled) {
      RemovePreviewFile(result);
      job->state = Job::State::kOver;
    } else {
      job->result = std::move(result);
      job->state = Job::State::kDone;
    }
    done_.notify_all();
  }
}

PreparedPreview PreviewPool::Wait(const std::shared_ptr<Job>& job) {
  std::unique_lock lock(mutex_);
  if (job->state == Job::State::kWaiting) {
    job->state = Job::State::kOver;
    lock.unlock();
    return PrepareCaught(job->imagePath, job->folder);
  }
  done_.wait(lock, [&job] { return job->state != Job::State::kRunning; });
  job->state = Job::State::kOver;
  return std::move(job->result);
}

void PreviewPool::Cancel(const std::shared_ptr<Job>& job) {
  std::lock_guard lock(mutex_);
  switch (job->state) {
    case Job::State::kWaiting:
      job->state = Job::State::kOver;
      break;
    case Job::State::kRunning:
      job->cancelled = true;
      break;
    case Job::State::kDone:
      RemovePreviewFile(job->result);
      job->state = Job::State::kOver;
      break;
    case Job::State::kOver:
      break;
  }
}

PreviewBatch::PreviewBatch(PreviewPool& pool, std::string folder,
                           std::vector<std::string> imagePaths)
    : pool_(pool),
      folder_(std::move(folder)),
      planned_(std::move(imagePaths)),
      ahead_(2 * std::max(1u, std::thread::hardware_concurrency())) {
  SubmitAhead();
}

PreviewBatch::~PreviewBatch() {
  for (std::size_t i = next_; i < jobs_.size(); ++i) {
    if (jobs_[i])
      pool_.Cancel(jobs_[i]);
  }
}

void PreviewBatch::SubmitAhead() {
  while (jobs_.size() < planned_.size() && jobs_.size() < next_ + ahead_) {
    const std::size_t i = jobs_.size();
    jobs_.push_back(i < next_ ? nullptr : pool_.Submit(planned_[i], folder_));
  }
}

std::optional<PreparedPreview> PreviewBatch::Take(const std::string& imagePath) {
  std::size_t found = next_;
  while (found < planned_.size() && planned_[found] != imagePath)
    ++found;
  if (found == planned_.size())
    return std::nullopt;
  // The loop goes in plan order: what it passed over is not wanted any more.
  for (std::size_t i = next_; i < found && i < jobs_.size(); ++i) {
    if (jobs_[i])
      pool_.Cancel(jobs_[i]);
  }
  std::shared_ptr<PreviewPool::Job> job = found < jobs_.size() ? jobs_[found] : nullptr;
  next_ = found + 1;
  SubmitAhead();
  if (!job)
    return std::nullopt;  // not submitted yet: the add makes it itself
  return pool_.Wait(job);
}

}  // namespace ostrel
