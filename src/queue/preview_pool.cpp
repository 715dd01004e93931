/*
 * Makes thumbnails on worker threads ahead of the loop that wants them. A batch submits a window
 * of jobs in plan order; workers choose them in NextJob, count their estimated memory in held_ and
 * run them with the mutex released. Take then collects an outcome through Wait, and Cancel drops
 * those passed over. The mutex guards the queues, held_ and the job states, and whoever moves a
 * job out of kWaiting under it owns the run, so a worker and a taker never both decode the same
 * job.
 */
#include "queue/preview_pool.h"

#include <algorithm>
#include <new>
#include <optional>

#include "platform/files/atomic_file.h"
#include "platform/files/file_ops.h"
#include "platform/image/bmp_writer.h"

namespace ostrel {

struct PreviewPool::Job {
  // A worker moves a job from kWaiting to kRunning to kDone. kOver means nobody needs to act on it
  // any more: it was taken, cancelled, or claimed by its taker.
  enum class State { kWaiting, kRunning, kDone, kOver };
  std::string imagePath, folder;
  State state = State::kWaiting;
  // Set only while a worker runs the job; that worker then removes the file itself.
  bool cancelled = false;
  std::optional<std::uint64_t> memory;  // what its decoding will hold, once estimated
  PreparedPreview result;
};

namespace {

void RemovePreviewFile(const PreparedPreview& preview) {
  if (!preview.file.empty())
    RemoveFileQuietly(preview.file);
}

}  // namespace

std::uint64_t PreviewMemoryBudget(std::uint64_t physicalBytes) {
  constexpr std::uint64_t kAtMost = 256ULL * 1024 * 1024;
  // A machine with 512 MB gets 128 MB; a size of 0 gets the full 256 MB.
  return physicalBytes == 0 ? kAtMost : std::min(kAtMost, physicalBytes / 4);
}

PreparedPreview PreparePreview(const std::string& imagePath, const std::string& folder) {
  PreparedPreview preview;
  const JpegThumbnail thumbnail = MakeJpegThumbnail(imagePath);
  preview.failure = thumbnail.failure;
  if (!preview.ok())
    return preview;
  // Several threads write into this folder at once, so each needs a name of its own.
  const std::string file = UniqueTemporaryPath(folder, "preview");
  preview.writeError = WriteBmp24(file, thumbnail.image);
  if (preview.writeError == 0)
    preview.file = file;
  return preview;
}

PreviewPool::PreviewPool(unsigned threadCount) : PreviewPool(Options{.threadCount = threadCount}) {}

PreviewPool::PreviewPool(Options options) : options_(std::move(options)) {
  // At least one thread, since hardware_concurrency may report 0.
  for (unsigned i = 0; i < std::max(1u, options_.threadCount); ++i)
    threads_.emplace_back([this] { Work(); });
}

PreviewPool::~PreviewPool() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a worker about to wait cannot miss it. Running jobs are finished
    // before the join; queued ones are not begun.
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

bool PreviewPool::Fits(std::uint64_t bytes) const {
  return held_ == 0 || held_ + bytes <= options_.memoryBudget;
}

std::uint64_t PreviewPool::MemoryOf(Job& job, std::unique_lock<std::mutex>& lock) {
  if (!job.memory) {
    // The lock is released here, so callers must check the job's state again afterwards.
    lock.unlock();  // the estimate reads the file's header
    const std::uint64_t bytes = EstimateDecoderMemory(job.imagePath);
    lock.lock();
    job.memory = bytes;
  }
  return *job.memory;
}

void PreviewPool::Release(std::uint64_t bytes) {
  held_ -= bytes;
  // Workers and takers wait on separate conditions, and the freed memory may suit either.
  work_.notify_all();
  memory_.notify_all();
}

PreparedPreview PreviewPool::Prepare(const Job& job) {
  try {
    return options_.prepare(job.imagePath, job.folder);
  } catch (const std::bad_alloc&) {
    return {PreviewFailure::kOutOfMemory, 0, {}};
  }
}

std::shared_ptr<PreviewPool::Job> PreviewPool::NextJob(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (stopping_)
      return nullptr;
    // Cancelled, or run by their takers.
    std::erase_if(deferred_, [](const auto& job) { return job->state != Job::State::kWaiting; });
    // Deferred jobs go before fresh ones, and the first that fits is taken even if an older one is
    // still too large. Their memory is always set, as only estimated jobs get into this queue.
    const auto fitting = std::find_if(deferred_.begin(), deferred_.end(),
                                      [this](const auto& job) { return Fits(*job->memory); });
    if (fitting != deferred_.end()) {
      std::shared_ptr<Job> job = *fitting;
      deferred_.erase(fitting);
      return job;
    }
    if (waiting_.empty()) {
      // Woken by a new job, freed memory or the stop; the loop then checks everything again from
      // the top.
      work_.wait(lock);
      continue;
    }
    std::shared_ptr<Job> job = std::move(waiting_.front());
    waiting_.pop_front();
    if (job->state != Job::State::kWaiting)
      continue;
    const std::uint64_t bytes = MemoryOf(*job, lock);
    if (job->state != Job::State::kWaiting)
      continue;  // its taker ran it while the header was read
    if (Fits(bytes))
      return job;
    // With a budget of 256 MB and 200 held, a job of 100 is put aside while one of 50 behind it
    // may start.
    deferred_.push_back(std::move(job));  // the thread goes on with the jobs behind it
  }
}

void PreviewPool::Work() {
  std::unique_lock lock(mutex_);
  while (std::shared_ptr<Job> job = NextJob(lock)) {
    job->state = Job::State::kRunning;
    const std::uint64_t bytes = *job->memory;
    // The mutex has been held since NextJob found room, so two workers cannot claim the same
    // bytes.
    held_ += bytes;
    lock.unlock();
    PreparedPreview result = Prepare(*job);
    lock.lock();
    Release(bytes);
    if (job->cancelled) {
      RemovePreviewFile(result);
      job->state = Job::State::kOver;
    } else {
      job->result = std::move(result);
      job->state = Job::State::kDone;
    }
    // Takers of different jobs share this condition, so all are woken to check their own.
    done_.notify_all();
  }
}

PreparedPreview PreviewPool::Wait(const std::shared_ptr<Job>& job) {
  std::unique_lock lock(mutex_);
  if (job->state == Job::State::kWaiting) {
    // Claims the job before the lock is released below; workers that come across it in a queue
    // then drop it.
    job->state = Job::State::kOver;
    const std::uint64_t bytes = MemoryOf(*job, lock);
    // The taker's own decoding counts against the budget like a worker's.
    memory_.wait(lock, [this, bytes] { return Fits(bytes); });
    held_ += bytes;
    lock.unlock();
    PreparedPreview result = Prepare(*job);
    lock.lock();
    Release(bytes);
    return result;
  }
  // Returns at once for a finished job.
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
  // Runs last because it needs the plan and the window size; with 8 cores the window is 16 jobs.
  SubmitAhead();
}

PreviewBatch::~PreviewBatch() {
  // Jobs before next_ were already taken or cancelled.
  for (std::size_t i = next_; i < jobs_.size(); ++i) {
    if (jobs_[i])
      pool_.Cancel(jobs_[i]);
  }
}

void PreviewBatch::SubmitAhead() {
  // With next_ at 5 and a window of 16, jobs are submitted up to index 20.
  while (jobs_.size() < planned_.size() && jobs_.size() < next_ + ahead_) {
    const std::size_t i = jobs_.size();
    // The null keeps job indexes equal to plan indexes.
    jobs_.push_back(i < next_ ? nullptr : pool_.Submit(planned_[i], folder_));
  }
}

std::optional<PreparedPreview> PreviewBatch::Take(const std::string& imagePath) {
  // Searching from next_ lets a path planned twice match its later place the second time.
  std::size_t found = next_;
  while (found < planned_.size() && planned_[found] != imagePath)
    ++found;
  // An unplanned path leaves the plan and its jobs untouched.
  if (found == planned_.size())
    return std::nullopt;
  // The loop goes in plan order: what it passed over is not wanted any more.
  for (std::size_t i = next_; i < found && i < jobs_.size(); ++i) {
    if (jobs_[i])
      pool_.Cancel(jobs_[i]);
  }
  std::shared_ptr<PreviewPool::Job> job = found < jobs_.size() ? jobs_[found] : nullptr;
  next_ = found + 1;
  // Refills the window before waiting, so that workers have new jobs while this thread blocks.
  SubmitAhead();
  if (!job)
    return std::nullopt;  // not submitted yet: the add makes it itself
  return pool_.Wait(job);
}

}  // namespace ostrel
