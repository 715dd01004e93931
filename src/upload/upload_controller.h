#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "loop/delayed_post.h"
#include "loop/messages.h"
#include "loop/services.h"
#include "upload/retry_schedule.h"

namespace ostrel {

class AuthController;
class QueueController;
class RunState;
class SettingsForm;

// Upload runs on the UI side: their start and stop, their finish, the progress display, and
// the pause that holds the worker still while a handler works on the queue.
class UploadController {
 public:
  UploadController(Services& services, SettingsForm& form, AuthController& auth,
                   QueueController& queue);
  ~UploadController();  // stops a run still going and joins every worker
  UploadController(const UploadController&) = delete;
  UploadController& operator=(const UploadController&) = delete;

  // The start button: the authorization first, then the run once its answer is in.
  int OnStartUpload(const ClickedElement* element);
  // Starts a run's worker over the current upload target (the part of the start button's
  // handler after its authorization and target checks), switches the page's buttons and
  // shows the progress display. False, with the reason in the journal, when no worker could
  // start.
  bool StartUploadRun();
  int StopUploadWorker();
  int OnStopUpload(const ClickedElement* element);  // the click on "StopUpload"
  int OnUploadFinished(const UploadFinishedMessage& message);
  int OnUploadProgress(const UploadProgressMessage& message);
  int OnImageState(const ImageStateMessage& message);
  // The automatic retry: its wait's end, the countdown's buttons, and its end on a change
  // of the queue's settings (the settings button saves them first).
  int OnRetryDue(const RetryDueMessage& message);
  int OnRetryNow(const ClickedElement* element);
  int OnRetryCancel(const ClickedElement* element);
  int OnSaveConfig(const ClickedElement* element);
  // No retry waits any more, and the count of retries starts again.
  void CancelRetry();
  bool RetryWaiting() const { return retryTimer_.Waiting(); }
  bool WorkerExists() const;
  // Holds the worker still (no queue file step, no post) from the first pause to the last
  // resume; nested pauses share the one hold. WorkerPause pairs them.
  void PauseWorker();
  void ResumeWorker();

  std::shared_ptr<RunState> run;  // the current run; null while idle
  std::thread worker;             // the current run's worker
  // Workers that had not ended when their run was given up; joined once they have ended.
  std::vector<std::pair<std::thread, std::shared_ptr<RunState>>> lateWorkers;
  std::uint64_t lastRunId = 0;
  std::uint64_t runBytes = 0;
  std::int64_t runStartTime = 0;

  std::mutex queueFiles;  // the worker holds it around its file steps and posts

  // How long a stop waits for the worker before its connections are cut.
  std::chrono::milliseconds stopWaitLimit{20000};
  // How long a transfer may move no data before it fails as a time-out.
  std::chrono::seconds noDataLimit{60};
  // Starts the worker's thread; a test can make it fail.
  std::function<std::thread(std::function<void()>)> startThread = [](std::function<void()> body) {
    return std::thread(std::move(body));
  };
  // The waits before the automatic retries.
  RetrySchedule retries;

 private:
  // Joins the late workers that have ended.
  void ReapLateWorkers();
  // `kind` "error" shows a failure's line as one.
  void WriteJournal(const std::string& text, const std::string& kind = {});
  // The part of the start after the authorization.
  void StartAfterAuthorization();
  // The page's banner and the desktop's notification say what the run came to; a run that
  // ended on connection trouble with entries left is tried again later.
  void ReportRunEnd(const UploadFinishedMessage& message);
  void ScheduleRetry(const std::string& failureKind);

  Services& services_;
  SettingsForm& form_;
  AuthController& auth_;
  QueueController& queue_;
  int pauseDepth_ = 0;
  std::unique_lock<std::mutex> pauseLock_;
  DelayedPost retryTimer_;
  bool retrying_ = false;  // the start under way is an automatic retry
};

// The pause of the worker for as long as it lives, so a failure that escapes the handler
// still lets the worker go on.
class WorkerPause {
 public:
  explicit WorkerPause(UploadController& upload) : upload_(upload) { upload_.PauseWorker(); }
  ~WorkerPause() { upload_.ResumeWorker(); }
  WorkerPause(const WorkerPause&) = delete;
  WorkerPause& operator=(const WorkerPause&) = delete;

 private:
  UploadController& upload_;
};

}  // namespace ostrel
