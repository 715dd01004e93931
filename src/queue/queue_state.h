#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/text/local_time.h"
#include "queue/preview_pool.h"

namespace ostrel {

// State of the queue subsystem beyond the queue list and the counters of the main window.
struct QueueState {
  // The clock of entry names, in seconds since 1970.
  std::function<std::int64_t()> now = NowSeconds;
  // The threads that make previews ahead; made when a loop first adds several images.
  std::unique_ptr<PreviewPool> pool;
  // The adding loops running now (a loop can start inside another's message handling), the
  // innermost last.
  std::vector<PreviewBatch*> batches;
};

}  // namespace ostrel
