// Starting and stopping upload runs, on the UI thread.
#include "upload/upload_controller.h"

#include <system_error>
#include <utility>

#include "app/paths.h"
#include "app/settings_form.h"
#include "auth/auth_controller.h"
#include "journal/journal.h"
#include "loop/failure_kind.h"
#include "loop/page.h"
#include "loop/page_call.h"
#include "loop/shell.h"
#include "platform/files/directory_listing.h"
#include "platform/files/system_error.h"
#include "platform/text/local_time.h"
#include "platform/text/one_line.h"
#include "queue/queue_controller.h"
#include "upload/progress.h"
#include "upload/run_state.h"
#include "upload/upload_worker.h"

namespace ostrel {

namespace {

// A thread that cannot start for want of resources is a want of memory to the user.
int ThreadStartError(const std::system_error& failure) {
  if (failure.code() == std::errc::resource_unavailable_try_again)
    return system_error::kNotEnoughMemory;
  return SystemErrorNumber(failure.code().value());
}

// One script that shows every queued entry's card as waiting, a failed one of an earlier run
// included.
std::string ShowQueueWaitingCall(const std::string& uploadDir) {
  std::string script;
  if (auto entries = ListDirectory(uploadDir, ".txt")) {
    for (const DirectoryEntry& entry : *entries) {
      if (!entry.isFolder)
        script += SetImageStateCall(entry.name, "waiting", 0, {}, {}) + ";\n";
    }
  }
  return script;
}

}  // namespace

UploadController::UploadController(Services& services, SettingsForm& form, AuthController& auth,
                                   QueueController& queue)
    : services_(services),
      form_(form),
      auth_(auth),
      queue_(queue),
      retryTimer_(services.messages()) {}

UploadController::~UploadController() {
  if (run)
    run->RequestStop();
  if (worker.joinable())
    worker.join();
  for (auto& [thread, state] : lateWorkers) {
    if (thread.joinable())
      thread.join();
  }
}

void UploadController::ReapLateWorkers() {
  for (auto it = lateWorkers.begin(); it != lateWorkers.end();) {
    if (!it->second->Ended()) {
      ++it;
      continue;
    }
    if (it->first.joinable())
      it->first.join();
    it = lateWorkers.erase(it);
  }
}

void UploadController::WriteJournal(const std::string& text, const std::string& kind) {
  services_.journal().WriteJournal(text, kind);
}

bool UploadController::WorkerExists() const {
  return run != nullptr;
}

void UploadController::PauseWorker() {
  if (pauseDepth_++ == 0 && WorkerExists())
    pauseLock_ = std::unique_lock(queueFiles);
}

void UploadController::ResumeWorker() {
  if (--pauseDepth_ == 0 && pauseLock_.owns_lock())
    pauseLock_.unlock();
}

int UploadController::OnStartUpload(const ClickedElement*) {
  ReapLateWorkers();
  if (WorkerExists()) {
    WriteJournal("Процесс загрузки уже работает.");
    return 0;
  }
  if (auth_.Waiting())
    return 0;  // the login under way is answered first; its buttons are disabled meanwhile
  retryTimer_.Cancel();
  PageCall(services_.page(), HideRetryCall());
  auth_.AuthorizeBeforeUpload([this] { StartAfterAuthorization(); });
  return 0;
}

void UploadController::StartAfterAuthorization() {
  const bool retrying = std::exchange(retrying_, false);
  if (!TargetComplete(auth_.target, TargetUse::kUploadStart)) {
    // A retry whose login met the same connection trouble waits for the next one.
    if (retrying && auth_.lastFailure && IsRetryable(*auth_.lastFailure))
      ScheduleRetry(FailureKindId(*auth_.lastFailure));
    WriteJournal("Для загрузки изображений необходима авторизация");
    services_.page().Click("Auth");
    return;
  }
  StartUploadRun();
}

bool UploadController::StartUploadRun() {
  runBytes = 0;
  runStartTime = NowSeconds();

  std::shared_ptr<RunState> newRun;
  try {
    newRun = std::make_shared<RunState>(++lastRunId, &services_.messages());
  } catch (const std::exception&) {
    WriteJournal(CrLfToSpace("Ошибка при создании объекта синхронизации. Причина: " +
                             SystemErrorText(system_error::kNotEnoughMemory)),
                 "error");
    return false;
  }
  WorkerContext context;
  context.run = newRun;
  context.messages = &services_.messages();
  context.queueFiles = &queueFiles;
  context.uploadDir = services_.paths().uploadDir;
  context.target = auth_.target;
  context.useHttp = form_.settings.useHttp.load() != 0;
  context.ftpPassive = &form_.settings.ftpPassive;
  context.codePage = form_.installation.serviceCodePage;
  context.noDataLimit = noDataLimit;
  context.history = services_.history();
  try {
    worker = startThread([context = std::move(context)] { UploadWorkerProc(context); });
  } catch (const std::system_error& failure) {
    WriteJournal(CrLfToSpace("Ошибка при создании процесса загрузки. Причина: " +
                             SystemErrorText(ThreadStartError(failure))),
                 "error");
    return false;
  }
  run = std::move(newRun);

  Page& page = services_.page();
  page.SetClass("StartUpload", "StartDisabled");
  page.SetClass("StopUpload", "StopEnabled");
  PageCall(page, ShowProgressCall());
  if (const std::string waiting = ShowQueueWaitingCall(services_.paths().uploadDir);
      !waiting.empty())
    PageCall(page, waiting);
  services_.shell().InhibitSuspend(true);
  return true;
}

int UploadController::OnStopUpload(const ClickedElement*) {
  CancelRetry();
  return StopUploadWorker();
}

int UploadController::StopUploadWorker() {
  if (run) {
    std::shared_ptr<RunState> stopping = std::move(run);
    stopping->RequestStop();
    if (!stopping->WaitEnded(stopWaitLimit)) {
      // Blocked in a network call: cut the run's connections so that call fails; the worker
      // then ends by itself and is joined later.
      stopping->sockets().CutAll();
    }
    if (stopping->Ended()) {
      if (worker.joinable())
        worker.join();
    } else {
      lateWorkers.emplace_back(std::move(worker), std::move(stopping));
    }
    services_.shell().InhibitSuspend(false);
  }
  Page& page = services_.page();
  page.SetClass("StartUpload", "StartEnabled");
  page.SetClass("StopUpload", "StopDisabled");
  PageCall(page, HideProgressCall());
  queue_.book().ResetCountersIfEmpty();
  return 0;
}

int UploadController::OnUploadFinished(const UploadFinishedMessage& message) {
  ReapLateWorkers();
  const std::uint64_t runId = message.runId;
  // The finish of a worker whose run was given up must not end a newer run.
  if (run && run->id() != runId)
    return 0;
  StopUploadWorker();
  ReportRunEnd(message);
  return 0;
}

int UploadController::OnImageState(const ImageStateMessage& message) {
  static constexpr const char* kStates[] = {"sending", "failed", "done"};
  PageCall(services_.page(),
           SetImageStateCall(message.entryName, kStates[static_cast<int>(message.state)],
                             message.percent, message.reason, message.details));
  return 0;
}

int UploadController::OnUploadProgress(const UploadProgressMessage& message) {
  // The dispatcher holds the worker still while this runs.
  try {
    const std::uint64_t size = message.bytes;
    QueueBook& book = queue_.book();
    book.CountUploaded(message.images, size);
    const std::int64_t now = NowSeconds();
    runBytes += size;
    const ProgressView view =
        MakeProgressView(runBytes, now - runStartTime, book.uploadedBytes(), book.bytes(), now);
    if (services_.page().HasDocument()) {
      PageCall(services_.page(), DoProgressCall(view.percent, view.speed, view.finishTime));
    }
    queue_.UpdateQueueSummary();
  } catch (...) {
    // Only the page's view of the progress can be lost here; the counters were added first
    // and the next message shows them.
  }
  return 0;
}

}  // namespace ostrel
