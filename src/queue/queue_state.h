#pragma once

#include <memory>
#include <vector>

#include "queue/preview_pool.h"

namespace ostrel {

// What the adding loops of the queue share.
struct QueueState {
  // The threads that make previews ahead; made when a loop first adds several images.
  std::unique_ptr<PreviewPool> pool;
  // The adding loops running now (a loop can start inside another's message handling), the
  // innermost last.
  std::vector<PreviewBatch*> batches;
};

}  // namespace ostrel
