#pragma once

#include <string>

#include "app/profile.h"
#include "app/settings.h"
#include "loop/services.h"

namespace ostrel {

// The settings of the main window: read from the profile at start, exchanged with the page's
// form, saved by the "SaveConfig" button.
class SettingsForm {
 public:
  // Loads the installation settings and the profile's values.
  explicit SettingsForm(Services& services);

  void LoadSettings();
  // Page to fields when `readPage`, else fields to page; nothing without a document.
  void DoDataExchange(bool readPage);
  int OnSaveConfig(const ClickedElement* element);

  Profile profile;
  InstallationSettings installation;
  ProcessSettings settings;
  std::string authServer, authLogin, authPassword;
  int saveLoginPassword = 0;
  std::string authStatus;

 private:
  Services& services_;
};

}  // namespace ostrel
