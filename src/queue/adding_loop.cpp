/*
 * Keeps a loop that adds many images fast and its window responsive. An AddingLoop registers its
 * batch of previews in the shared QueueState for as long as it lives, and TakePreparedPreview
 * searches the batches registered there. MessagePacer decides at which steps the loop lets waiting
 * messages run.
 */
#include "queue/adding_loop.h"

#include <algorithm>
#include <thread>

#include "loop/services.h"
#include "loop/shell.h"
#include "platform/files/directory_listing.h"
#include "platform/text/ascii.h"
#include "platform/text/one_line.h"
#include "queue/queue_book.h"
#include "queue/queue_text.h"

namespace ostrel {

AddingLoop::AddingLoop(QueueState& state, const std::string& uploadDir,
                       std::vector<std::string> images)
    : state_(state) {
  // One image gains nothing from the pool.
  if (images.size() < 2)
    return;
  // Made on first need and kept in the state, so later loops use the same threads.
  if (!state_.pool)
    state_.pool = std::make_unique<PreviewPool>(std::thread::hardware_concurrency());
  batch_.emplace(*state_.pool, uploadDir, std::move(images));
  state_.batches.push_back(&*batch_);
}

AddingLoop::~AddingLoop() {
  // Unregisters the pointer while the batch still exists; the member itself is destroyed after
  // this body.
  if (batch_)
    std::erase(state_.batches, &*batch_);
}

std::optional<PreparedPreview> TakePreparedPreview(QueueState& state, const std::string& image) {
  // Newest first, because loops nest: a folder inside a drop has a batch of its own.
  for (auto it = state.batches.rbegin(); it != state.batches.rend(); ++it) {
    if (auto preview = (*it)->Take(image))
      return preview;
  }
  return std::nullopt;
}

void HandleWaitingMessages(Services& services) {
  // The flag is read again each round, since a handled message may set it.
  while (!services.closing && services.shell().MessageWaiting())
    services.shell().HandleOneMessage();
}

MessagePacer::MessagePacer(Services& services, int steps, std::chrono::milliseconds interval)
    : services_(services), steps_(steps), interval_(interval) {}

void MessagePacer::Step() {
  const auto now = std::chrono::steady_clock::now();
  // The counter starts at 0, so the first step always passes; with 256 steps the next pass by
  // count is the 256th step after it.
  if (--stepsLeft_ > 0 && now < due_)
    return;
  HandleWaitingMessages(services_);
  stepsLeft_ = steps_;
  // The clock is read again so that time spent on messages does not use up the interval.
  due_ = std::chrono::steady_clock::now() + interval_;
}

bool WouldMakePreview(const QueueBook& book, const std::string& path) {
  const std::string lower = LowerAscii(path);
  return HasExtension(lower, ".jpg") && !HasLineBreak(path) && !book.Contains(lower);
}

}  // namespace ostrel
