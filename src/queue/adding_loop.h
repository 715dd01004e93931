#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "queue/preview_pool.h"
#include "queue/queue_state.h"

namespace ostrel {

class Services;
class QueueBook;

// One loop that adds several images (a folder, a drop) while it lives: their previews are
// made ahead on the pool, and `AddImageFile` takes each one when it comes to its image.
class AddingLoop {
 public:
  AddingLoop(QueueState& state, const std::string& uploadDir, std::vector<std::string> images);
  ~AddingLoop();
  AddingLoop(const AddingLoop&) = delete;
  AddingLoop& operator=(const AddingLoop&) = delete;

 private:
  QueueState& state_;
  std::optional<PreviewBatch> batch_;
};

// The preview a running loop made ahead for the image; none when no loop planned one.
std::optional<PreparedPreview> TakePreparedPreview(QueueState& state, const std::string& image);

// Lets waiting window messages run, one at a time, while the window is not closing.
void HandleWaitingMessages(Services& services);

// For a loop of many short steps (a restore, a folder): lets waiting messages run after the
// first step and then only after `steps` more steps or `interval` of work, whichever comes
// first. So the page gets its calls a few hundred to a script rather than one script per
// step, and the window still answers within a frame.
class MessagePacer {
 public:
  explicit MessagePacer(Services& services, int steps = 256,
                        std::chrono::milliseconds interval = std::chrono::milliseconds(10));
  // Called after each step.
  void Step();

 private:
  Services& services_;
  const int steps_;
  const std::chrono::milliseconds interval_;
  int stepsLeft_ = 0;
  std::chrono::steady_clock::time_point due_;
};

// Whether `AddImageFile` would go as far as making a preview for the path: it ends in ".jpg"
// (A-Z case ignored), holds no line break and is not queued yet.
bool WouldMakePreview(const QueueBook& book, const std::string& path);

}  // namespace ostrel
