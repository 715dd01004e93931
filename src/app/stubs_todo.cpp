// Placeholder bodies until the settings and single-instance pieces land.
#include "ui/ostrel_dlg.h"

namespace ostrel {
AppPaths AppPaths::ForExecutable(const std::string&) { return {}; }
// The default member values stand: no server, no credential, and the code page "windows-1251".
InstallationSettings InstallationSettings::Load(const std::string&) { return {}; }
Profile::Profile(std::string path) : path_(std::move(path)) {}
void Profile::SetReport(Report report) { report_ = std::move(report); }
// As reads give the fallback, SettingsForm::LoadSettings ends with key3 at 0, hence no login or
// password, with ftpPassive at 1 and with 10 log records.
int Profile::ReadInt(const std::string&, int fallback) const { return fallback; }
std::string Profile::ReadString(const std::string&, const std::string& fallback) const {
  return fallback;
}
void Profile::WriteInt(const std::string&, int) {}
void Profile::WriteString(const std::string&, const std::string&) {}
std::string Profile::ReadPassword() const { return {}; }
void Profile::WritePassword(const std::string&) {}
void COstrelDlg::LoadSettings() {}
void COstrelDlg::DoDataExchange(bool) {}
int COstrelDlg::OnSaveConfig(const ClickedElement*) { return 0; }
}  // namespace ostrel
