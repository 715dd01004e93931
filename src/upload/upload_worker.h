#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "auth/upload_target.h"

namespace ostrel {

class MessageQueue;
class RunState;
class UploadTransport;
class WorkerChannel;

// Everything one run's worker works with. The values are copies taken at the start, so the
// worker depends on nothing the UI side may change or release; the message queue, the
// queue-file lock and the passive-mode setting outlive every worker.
struct WorkerContext {
  std::shared_ptr<RunState> run;
  MessageQueue* messages = nullptr;
  std::mutex* queueFiles = nullptr;
  std::string uploadDir;
  UploadTarget target;
  bool useHttp = false;
  const std::atomic<int>* ftpPassive = nullptr;  // read when the FTP connection is made
  std::string codePage = "windows-1251";         // of names and file names sent to the service
  std::chrono::seconds noDataLimit{60};
  // Makes the run's transport; none: FTP or HTTP as `useHttp` says.
  std::function<std::unique_ptr<UploadTransport>(WorkerChannel&, const WorkerContext&)>
      makeTransport;
};

// The upload worker's thread procedure: walks the queue folder in passes and uploads each
// entry, reporting everything through posted messages; its last post is the
// UploadFinishedMessage with the number of images uploaded and the run id.
void UploadWorkerProc(WorkerContext context);

}  // namespace ostrel
