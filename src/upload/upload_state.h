#pragma once

#include <memory>
#include <mutex>

namespace ostrel {

struct RunState;

// The UI side of upload runs.
struct UploadState {
  std::shared_ptr<RunState> run;  // the current run; null while idle
  std::mutex queueFiles;          // the worker holds it around its file steps and posts
};

}  // namespace ostrel
