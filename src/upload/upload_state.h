#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ostrel {

class RunState;

// The UI side of upload runs.
struct UploadState {
  UploadState();
  ~UploadState();  // stops a run still going and joins every worker
  UploadState(const UploadState&) = delete;
  UploadState& operator=(const UploadState&) = delete;

  std::shared_ptr<RunState> run;  // the current run; null while idle
  std::thread worker;             // the current run's worker
  // Workers that had not ended when their run was given up; joined once they have ended.
  std::vector<std::pair<std::thread, std::shared_ptr<RunState>>> lateWorkers;
  std::uint64_t lastRunId = 0;

  std::mutex queueFiles;  // the worker holds it around its file steps and posts

  // How long a stop waits for the worker before its connections are cut.
  std::chrono::milliseconds stopWaitLimit{20000};
  // How long a transfer may move no data before it fails as a time-out.
  std::chrono::seconds noDataLimit{60};

  // Joins the late workers that have ended.
  void ReapLateWorkers();
};

}  // namespace ostrel
