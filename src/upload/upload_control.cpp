// Starting and stopping upload runs, on the UI thread.
#include "upload/upload_control.h"

#include <system_error>

#include "platform/files/directory_listing.h"
#include "platform/files/system_error.h"
#include "platform/text/local_time.h"
#include "platform/text/one_line.h"
#include "ui/ostrel_dlg.h"
#include "ui/page_call.h"
#include "upload/run_state.h"
#include "upload/upload_worker.h"

namespace ostrel {

namespace {

bool ReadyToUpload(const UploadTarget& target) {
  // All six are needed whichever protocol is chosen: an HTTP run is refused too while the FTP host
  // or port is empty.
  return !target.uid.empty() && !target.aid.empty() && !target.ftpHost.empty() &&
         !target.ftpPort.empty() && !target.httpUrl.empty() && !target.httpAuthorization.empty();
}

int QueueFilesLeft(const std::string& uploadDir) {
  int count = 0;
  if (auto entries = ListDirectory(uploadDir, ".txt")) {
    for (const DirectoryEntry& entry : *entries)
      count += entry.isFolder ? 0 : 1;
  }
  return count;
}

}  // namespace

UploadState::UploadState() = default;

UploadState::~UploadState() {
  // The stop comes before the join, which has no time limit and would otherwise last as long as
  // the run. Late workers got their request when StopUploadWorker gave them up.
  if (run)
    run->RequestStop();
  if (worker.joinable())
    worker.join();
  for (auto& [thread, state] : lateWorkers) {
    if (thread.joinable())
      thread.join();
  }
}

void UploadState::ReapLateWorkers() {
  for (auto it = lateWorkers.begin(); it != lateWorkers.end();) {
    // A worker still going is kept for a later call, so the join below waits just for a thread
    // that has already marked its end.
    if (!it->second->Ended()) {
      ++it;
      continue;
    }
    if (it->first.joinable())
      it->first.join();
    // Joined first, because destroying a joinable std::thread terminates the program. erase
    // returns the next element, so this path needs no ++it.
    it = lateWorkers.erase(it);
  }
}

bool COstrelDlg::WorkerExists() const {
  return upload.run != nullptr;
}

int COstrelDlg::OnStartUpload(const ClickedElement*) {
  upload.ReapLateWorkers();
  if (WorkerExists()) {
    WriteJournal("Процесс загрузки уже работает.");
    return 0;
  }
  OnGoAuth(nullptr);
  if (!ReadyToUpload(auth.target)) {
    WriteJournal("Для загрузки изображений необходима авторизация");
    page().Click("Auth");
    return 0;
  }
  StartUploadRun(*this);
  return 0;
}

bool StartUploadRun(COstrelDlg& dlg) {
  UploadState& upload = dlg.upload;
  dlg.runBytes = 0;
  dlg.runStartTime = NowSeconds();

  std::shared_ptr<RunState> run;
  try {
    run = std::make_shared<RunState>(++upload.lastRunId, &dlg.messages);
  } catch (const std::exception&) {
    dlg.WriteJournal(CrLfToSpace("Ошибка при создании объекта синхронизации. Причина: " +
                                 SystemErrorText(system_error::kNotEnoughMemory)));
    return false;
  }
  WorkerContext context;
  context.run = run;
  context.messages = &dlg.messages;
  context.queueFiles = &upload.queueFiles;
  context.uploadDir = dlg.paths.uploadDir;
  context.target = dlg.auth.target;
  // Read once, so the protocol stays fixed for the run; ftpPassive goes as an address and is read
  // later on the worker's thread.
  context.useHttp = dlg.settings.useHttp.load() != 0;
  context.ftpPassive = &dlg.settings.ftpPassive;
  context.codePage = dlg.installation.serviceCodePage;
  context.noDataLimit = upload.noDataLimit;
  try {
    // Assigning to a joinable std::thread terminates the program, so no run may be current here;
    // StopUploadWorker leaves the worker joined or moved away.
    upload.worker = std::thread(UploadWorkerProc, std::move(context));
  } catch (const std::system_error& failure) {
    dlg.WriteJournal(CrLfToSpace("Ошибка при создании процесса загрузки. Причина: " +
                                 SystemErrorText(SystemErrorNumber(failure.code().value()))));
    return false;
  }
  // Set only once the thread exists, so after either failure above WorkerExists stays false and a
  // new start is possible.
  upload.run = std::move(run);

  dlg.page().SetClass("StartUpload", "StartDisabled");
  dlg.page().SetClass("StopUpload", "StopEnabled");
  PageCall(dlg.page(), ShowProgressCall());
  dlg.shell().InhibitSuspend(true);
  return true;
}

int COstrelDlg::StopUploadWorker() {
  if (upload.run) {
    // Empties upload.run, so WorkerExists is false from here on, even if the worker outlives this
    // call.
    std::shared_ptr<RunState> run = std::move(upload.run);
    run->RequestStop();
    if (!run->WaitEnded(upload.stopWaitLimit)) {
      // Blocked in a network call: cut the run's connections so that call fails; the worker
      // then ends by itself and is joined later.
      run->sockets().CutAll();
    }
    // Asked afresh, as the worker may have ended since the wait ran out.
    if (run->Ended()) {
      if (upload.worker.joinable())
        upload.worker.join();
    } else {
      // The state goes with its thread so that ReapLateWorkers can tell when to join it.
      upload.lateWorkers.emplace_back(std::move(upload.worker), std::move(run));
    }
    shell().InhibitSuspend(false);
  }
  page().SetClass("StartUpload", "StartEnabled");
  page().SetClass("StopUpload", "StopDisabled");
  PageCall(page(), HideProgressCall());
  // While entries remain queued the counters keep their values for the next run.
  if (queueList.empty()) {
    queuedCount = 0;
    queuedBytes = 0;
    uploadedCount = 0;
    uploadedBytes = 0;
  }
  return 0;
}

int COstrelDlg::OnUploadFinished(const WindowMessage& message) {
  upload.ReapLateWorkers();
  // With run 2 current, a finish carrying 1 is dropped; with no current run any number passes and
  // the notification is still shown.
  const std::uint64_t runId = message.lParam;
  // The finish of a worker whose run was given up must not end a newer run.
  if (upload.run && upload.run->id() != runId)
    return 0;
  StopUploadWorker();
  shell().Notify("Загрузка изображений завершена",
                 "Загружено изображений: " + std::to_string(message.wParam) +
                     ". Осталось в очереди: " + std::to_string(QueueFilesLeft(paths.uploadDir)) +
                     ".");
  return 0;
}

}  // namespace ostrel
