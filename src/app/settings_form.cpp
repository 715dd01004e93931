// The settings of the main window: loading them from the profile, exchanging them with the
// page's form and saving them.
#include "app/settings_form.h"
#include "app/paths.h"
#include "app/settings_normalize.h"
#include "journal/journal.h"
#include "loop/page.h"
#include "loop/shell.h"

namespace ostrel {

// The installation settings are loaded before the profile's values because their server address is
// the default for key4. The report callback captures `this`, so the form must stay at one address
// for as long as the profile may call it.
SettingsForm::SettingsForm(Services& services)
    : profile(services.paths().profileFile), services_(services) {
  installation = InstallationSettings::Load(services.paths().installationFile);
  profile.SetReport([this](const std::string& text) { services_.journal().WriteJournal(text); });
  LoadSettings();
}

void SettingsForm::LoadSettings() {
  authServer = profile.ReadString("key4", installation.defaultAuthServer);
  saveLoginPassword = profile.ReadInt("key3", 0);
  // Only exactly 1 brings back the login and password; any other value leaves both empty and
  // ReadPassword uncalled. AuthController writes key1, key2 and key3 when it starts a request;
  // OnSaveConfig does not touch them.
  if (saveLoginPassword == 1) {
    authLogin = profile.ReadString("key1", {});
    authPassword = profile.ReadPassword();
  } else {
    authLogin.clear();
    authPassword.clear();
  }
  settings.useHttp = profile.ReadInt("key7", 0);
  settings.ftpPassive = profile.ReadInt("key6", 1);
  settings.lastLogRecords = profile.ReadInt("key5", 10);
  settings.lastLogRecordsText = std::to_string(settings.lastLogRecords);
}

namespace {

void ExchangeValue(Page& page, bool readPage, const char* id, std::string& field) {
  if (readPage) {
    // An element that is absent empties the field on reading, unlike ExchangeCheck, which keeps
    // the old value.
    field = page.Value(id).value_or(std::string());
  } else {
    page.SetValue(id, field);
  }
}

void ExchangeText(Page& page, bool readPage, const char* id, std::string& field) {
  if (readPage) {
    field = page.InnerText(id).value_or(std::string());
  } else {
    page.SetInnerText(id, field);
  }
}

// A missing element, or one that is no check box, leaves the field as it is.
template <typename Field>
void ExchangeCheck(Page& page, bool readPage, const char* id, Field& field) {
  if (readPage) {
    if (const auto state = page.CheckState(id))
      field = *state;
  } else {
    // The cast lets one template serve both the plain int and the std::atomic<int> fields.
    page.SetCheckState(id, static_cast<int>(field));
  }
}

}  // namespace

void SettingsForm::DoDataExchange(bool readPage) {
  Page& form = services_.page();
  if (!form.HasDocument())
    return;
  ExchangeValue(form, readPage, "authLogin", authLogin);
  ExchangeValue(form, readPage, "authPassword", authPassword);
  ExchangeValue(form, readPage, "authServer", authServer);
  ExchangeCheck(form, readPage, "saveLoginPassword", saveLoginPassword);
  ExchangeText(form, readPage, "authStatus", authStatus);
  ExchangeCheck(form, readPage, "ftp_passive", settings.ftpPassive);
  ExchangeCheck(form, readPage, "use_http", settings.useHttp);
  ExchangeValue(form, readPage, "ConfigLastLogRecords", settings.lastLogRecordsText);
}

int SettingsForm::OnSaveConfig(const ClickedElement*) {
  try {
    WaitCursor wait(services_.shell());
    authServer.clear();
    DoDataExchange(true);
    // The typed values are normalized and shown again before they are stored, so the page and the
    // saved settings agree: a record count of "5000" becomes 1000 and "-5" becomes 10.
    authServer = NormalizeAuthServer(authServer);
    settings.lastLogRecords = NormalizeLastLogRecords(settings.lastLogRecordsText);
    settings.lastLogRecordsText = std::to_string(settings.lastLogRecords);
    DoDataExchange(false);
    profile.WriteString("key4", authServer);
    profile.WriteInt("key5", settings.lastLogRecords);
    profile.WriteInt("key6", settings.ftpPassive);
    profile.WriteInt("key7", settings.useHttp);
    if (services_.page().HasElement("LastLogRecords")) {
      services_.page().SetInnerHtml("LastLogRecords", settings.lastLogRecordsText);
    }
    services_.journal().LoadJournalTail(settings.lastLogRecords);
  } catch (...) {
    // Whatever is thrown above ends here as a journal line; fields and profile values already
    // changed by then are not rolled back.
    services_.journal().WriteJournal("Ошибка при сохранении настроек", "error");
  }
  return 0;
}

}  // namespace ostrel
