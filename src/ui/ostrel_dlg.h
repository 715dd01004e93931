#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/instance_checker.h"
#include "app/paths.h"
#include "loop/message_queue.h"
#include "loop/page.h"
#include "loop/services.h"

namespace ostrel {

class AuthController;
class Journal;
class QueueController;
class SettingsForm;
class UploadController;

// The main window: it routes page clicks and posted messages to the controllers, holds
// events back while a synchronous page read waits, and runs the start and close steps.
// It reaches the page and the desktop only through `Page` and `Shell`, so the same handlers
// run in the real window and in unit tests.
class COstrelDlg {
 public:
  // Reads the settings, creates the Log and Upload folders and fixes the journal file name.
  explicit COstrelDlg(AppPaths paths);
  ~COstrelDlg();
  COstrelDlg(const COstrelDlg&) = delete;
  COstrelDlg& operator=(const COstrelDlg&) = delete;

  // The shell hands over the page and the desktop once the window exists.
  void Attach(Page* page, Shell* shell) { services.Attach(page, shell); }

  // Publishes the instance, writes "Начало программы" and returns the filled page template;
  // the shell loads it and then the start-up load is posted.
  std::string OnInitDialog();
  std::string FillTemplate(const std::string& templateText) const;
  void OnOK();
  void OnCancel();
  void OnExitCommand();
  int OnStartupLoad();

  // Every click and every posted message enters here, on the UI thread.
  void DispatchClick(const ClickedElement& element);
  void DispatchMessage(const WindowMessage& message);
  // Drains the message queue (called by the shell when messages were posted).
  void DeliverPostedMessages();
  // While a synchronous page read waits, clicks and messages are held back and delivered
  // after the running handler returns.
  void HoldEvents(bool hold);

  AppPaths paths;
  CInstanceChecker instanceChecker{"tw Ostrel App"};
  MessageQueue messages;
  // Held by pointer, so that what includes the window needs no controller's header.
  std::unique_ptr<Journal> journal;
  Services services;
  std::unique_ptr<SettingsForm> form;
  std::unique_ptr<QueueController> queue;
  std::unique_ptr<AuthController> auth;
  std::unique_ptr<UploadController> upload;

 private:
  void RunClick(const ClickedElement& element);
  void ReleaseHeldEvents();

  int handlerDepth_ = 0;
  int holdDepth_ = 0;
  std::vector<ClickedElement> heldClicks_;
};

}  // namespace ostrel
