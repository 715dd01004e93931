#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "auth/upload_target.h"
#include "loop/messages.h"
#include "loop/services.h"

namespace ostrel {

class SettingsForm;
enum class FailureKind;

// The authorization: one request with the form's login and password, and the upload target
// read from its reply. The request runs on a thread of its own, so the window stays
// responsive while the server thinks; its answer comes back as an AuthFinishedMessage.
class AuthController {
 public:
  // `uploadRunning` tells whether an upload run is going, which refuses an authorization.
  AuthController(Services& services, SettingsForm& form, std::function<bool()> uploadRunning);
  ~AuthController();  // cancels a request still going and joins its thread
  AuthController(const AuthController&) = delete;
  AuthController& operator=(const AuthController&) = delete;

  // The "GoAuth" button; ignored while a request waits for its answer.
  int OnGoAuth(const ClickedElement* element);
  // The authorization before an upload's start, as the start button has it: `then` runs on
  // the UI thread once the authorization has ended, whatever it came to (at once when no
  // request was needed), and never after Cancel.
  void AuthorizeBeforeUpload(std::function<void()> then);
  int OnAuthFinished(const AuthFinishedMessage& message);
  // A request is waiting for its answer.
  bool Waiting() const { return request_ != nullptr; }
  // The window closes: a request still going ends at once and nothing follows it.
  void Cancel();

  UploadTarget target;
  // The kind of the last authorization's failure; none after a success or a failure of the
  // form's own.
  std::optional<FailureKind> lastFailure;
  // How long the request may wait for a connection and for data, and in all.
  std::chrono::seconds connectLimit{60};
  std::chrono::seconds noDataLimit{60};
  std::chrono::seconds overallLimit{60};

 private:
  struct Request;

  void Authorize(const ClickedElement* element);
  void StartRequest();
  // Cuts a request still going and joins its thread; false when there was none.
  bool EndRequest();
  void TakeAnswer(const Request& request);
  void AcceptReply(const std::string& body);
  // A failure that ends the authorization: the status, its journal line, the page; with a
  // kind, the page explains it.
  void Report(const std::string& status, std::optional<FailureKind> kind);
  void SetBusy(bool busy);
  void Finish();
  void SaveLoginData();
  void WriteJournal(const std::string& text, const std::string& kind = {});

  Services& services_;
  SettingsForm& form_;
  std::function<bool()> uploadRunning_;
  std::function<void()> then_;
  std::shared_ptr<Request> request_;  // the request under way; null when none
  std::thread thread_;
  std::uint64_t lastRequestId_ = 0;
};

}  // namespace ostrel
