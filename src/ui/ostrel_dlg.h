#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/instance_checker.h"
#include "app/paths.h"
#include "app/profile.h"
#include "app/settings.h"
#include "auth/auth_state.h"
#include "queue/queue_state.h"
#include "loop/message_queue.h"
#include "ui/page.h"
#include "ui/shell.h"
#include "upload/upload_state.h"

namespace ostrel {

// The main window: it holds the settings, the queue list, the counters and every handler of
// page clicks and window messages. It reaches the page and the desktop only through `Page`
// and `Shell`, so the same handlers run in the real window and in unit tests.
//
// The handlers of each subsystem are defined in that subsystem's folder.
class COstrelDlg {
 public:
  // Reads the settings, creates the Log and Upload folders and fixes the journal file name.
  explicit COstrelDlg(AppPaths paths);
  ~COstrelDlg();
  COstrelDlg(const COstrelDlg&) = delete;
  COstrelDlg& operator=(const COstrelDlg&) = delete;

  // The shell hands over the page and the desktop once the window exists.
  void Attach(Page* page, Shell* shell);
  Page& page() { return *page_; }
  Shell& shell() { return *shell_; }

  // --- window (ui/ostrel_dlg.cpp) ---
  // Publishes the instance, writes "Начало программы" and returns the filled page template;
  // the shell loads it and then the start-up load is posted.
  std::string OnInitDialog();
  std::string FillTemplate(const std::string& templateText) const;
  void OnOK();
  void OnCancel();
  void OnExitCommand();
  int OnStartupLoad();

  // --- page bridge (ui/dispatch.cpp) ---
  // Every click and every posted message enters here, on the UI thread.
  void DispatchClick(const ClickedElement& element);
  void DispatchMessage(const WindowMessage& message);
  // Drains the message queue (called by the shell when messages were posted).
  void DeliverPostedMessages();
  // While a synchronous page read waits, clicks and messages are held back and delivered
  // after the running handler returns.
  void HoldEvents(bool hold);

  // --- journal (journal/) ---
  void WriteJournal(const std::string& text);
  void LoadJournalTail();
  int OnJournalText(const WindowMessage& message);

  // --- settings (app/) ---
  void LoadSettings();
  void DoDataExchange(bool readPage);
  int OnSaveConfig(const ClickedElement* element);

  // --- queue (queue/) ---
  void AddImageFile(const std::string& path);
  void RestoreQueue();
  int OnAddFile(const ClickedElement* element);
  int OnAddFolder(const ClickedElement* element);
  void AddImageFolder(const std::string& folder);
  void AddDroppedFiles(const std::vector<std::string>& paths);
  int OnDeleteImage(const ClickedElement* element);
  int OnZoomButton(const ClickedElement* element);
  int OnImagePreview(const ClickedElement* element);
  int OnShellFile(const ClickedElement* element);
  int OnRemoveImage(const WindowMessage& message);
  int OnBlockImage(const WindowMessage& message);
  bool CreatePreviewFile(const std::string& imagePath, const std::string& entryName);
  void UpdateQueueSummary();

  // --- authorization (auth/) ---
  int OnGoAuth(const ClickedElement* element);

  // --- upload (upload/) ---
  int OnStartUpload(const ClickedElement* element);
  int StopUploadWorker();
  int OnStopUpload(const ClickedElement* element);  // the click on "StopUpload"
  int OnUploadFinished(const WindowMessage& message);
  int OnUploadProgress(const WindowMessage& message);
  bool WorkerExists() const;
  // Holds the worker still (no queue file step, no post) from the first pausing handler's
  // start to its end; nested pausing handlers share the one hold.
  void PauseWorker();
  void ResumeWorker();

  // --- state ---
  AppPaths paths;
  Profile profile;
  InstallationSettings installation;
  ProcessSettings settings;
  CInstanceChecker instanceChecker{"tw Ostrel App"};
  MessageQueue messages;

  std::uint64_t runBytes = 0;
  std::int64_t runStartTime = 0;
  std::string authServer, authLogin, authPassword;
  int saveLoginPassword = 0;
  std::string authStatus;
  std::vector<std::string> queueList;  // lower-cased (A-Z only) image paths
  std::uint64_t queuedBytes = 0, uploadedBytes = 0;
  std::int32_t uploadedCount = 0, queuedCount = 0;
  bool closing = false;
  std::string journalPath;

  QueueState queue;
  AuthState auth;
  UploadState upload;

 private:
  NoPage noPage_;
  Page* page_ = &noPage_;
  Shell* shell_ = nullptr;
  void RunClick(const ClickedElement& element);
  void ReleaseHeldEvents();

  int handlerDepth_ = 0;
  int holdDepth_ = 0;
  std::vector<ClickedElement> heldClicks_;
  int pauseDepth_ = 0;
  std::unique_lock<std::mutex> pauseLock_;
};

}  // namespace ostrel
