#pragma once

namespace ostrel {

// State of the queue subsystem beyond the queue list and the counters of the main window.
struct QueueState {};

}  // namespace ostrel
