#pragma once

#include <chrono>
#include <functional>

#include "auth/upload_target.h"
#include "loop/services.h"

namespace ostrel {

class SettingsForm;

// The authorization: one synchronous request with the form's login and password, and the
// upload target read from its reply.
class AuthController {
 public:
  // `uploadRunning` tells whether an upload run is going, which refuses an authorization.
  AuthController(Services& services, SettingsForm& form, std::function<bool()> uploadRunning);

  // The "GoAuth" button; the upload start calls it with no element, before its own checks.
  int OnGoAuth(const ClickedElement* element);

  UploadTarget target;
  // How long the request may wait for a connection and for data.
  std::chrono::seconds connectLimit{60};
  std::chrono::seconds noDataLimit{60};

 private:
  void Authorize(const ClickedElement* element);
  void AcceptReply(const std::string& body);
  void Report(const std::string& status);
  void SaveLoginData();
  void WriteJournal(const std::string& text);

  Services& services_;
  SettingsForm& form_;
  std::function<bool()> uploadRunning_;
};

}  // namespace ostrel
