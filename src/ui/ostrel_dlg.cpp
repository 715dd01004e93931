#include "ui/ostrel_dlg.h"

#include <utility>

#include "platform/files/fs.h"
#include "platform/text/local_time.h"
#include "platform/files/text_file.h"
#include "ui/page_address.h"
#include "ui/page_call.h"

namespace ostrel {

namespace {

NoShell noShell;

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

const char* Checked(bool on) {
  return on ? "CHECKED" : "UNCHECKED";
}

}  // namespace

COstrelDlg::COstrelDlg(AppPaths appPaths)
    : paths(std::move(appPaths)), profile(paths.profileFile), shell_(&noShell) {
  installation = InstallationSettings::Load(paths.installationFile);
  MakeDirectories(paths.logDir);
  journalPath = paths.logDir + FormatLocalTime(NowSeconds(), "/log_%d.%m.%Y.txt");
  MakeDirectories(paths.uploadDir);
  profile.SetReport([this](const std::string& text) { WriteJournal(text); });
  LoadSettings();
}

COstrelDlg::~COstrelDlg() = default;

void COstrelDlg::Attach(Page* page, Shell* shell) {
  page_ = page ? page : &noPage_;
  shell_ = shell ? shell : &noShell;
}

std::string COstrelDlg::OnInitDialog() {
  instanceChecker.Publish([this] { shell().PresentWindow(); });
  WriteJournal("Начало программы");
  std::vector<std::string> lines;
  std::string text;
  if (ReadTextLines(paths.designDir + "/content.htm", lines)) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0)
        text += "\r\n";
      text += lines[i];
    }
  }
  return FillTemplate(text);
}

std::string COstrelDlg::FillTemplate(const std::string& templateText) const {
  // Values are escaped for HTML, so a quote or "<" in a login or address cannot break the
  // page or run script in it.
  const std::pair<const char*, std::string> placeholders[] = {
      {"$app_path$", AppPathUri()},
      {"$auth_store$", Checked(saveLoginPassword == 1)},
      {"$auth_login$", authLogin},
      {"$auth_pass$", authPassword},
      {"$auth_url$", authServer},
      {"$ftp_passive$", Checked(settings.ftpPassive != 0)},
      {"$use_http$", Checked(settings.useHttp != 0)},
      {"$LastLogRecords$", settings.lastLogRecordsText},
      {"$LogName$", journalPath},
  };
  std::string text = templateText;
  for (const auto& [name, value] : placeholders)
    ReplaceAll(text, name, HtmlEscaped(value));
  return text;
}

void COstrelDlg::OnOK() {
  closing = true;
  StopUploadWorker();
  WriteJournal("Конец программы");
  DoDataExchange(true);
  shell().EndDialog();
}

void COstrelDlg::OnCancel() {
  closing = true;
  StopUploadWorker();
  WriteJournal("Конец программы");
  shell().EndDialog();
}

void COstrelDlg::OnExitCommand() {
  OnOK();
}

int COstrelDlg::OnStartupLoad() {
  if (!page().HasDocument())
    return 0;
  page().Refresh();
  while (page().ReadyState() != "complete" && !closing)
    shell().HandleOneMessage();
  const std::string title = page().Title();
  shell().SetCaption(title + " - загружаются изображения...");
  RestoreQueue();
  if (closing)
    return 0;
  UpdateQueueSummary();
  if (closing)
    return 0;
  shell().SetCaption(title + " - загружается журнал...");
  LoadJournalTail();
  if (closing)
    return 0;
  shell().SetCaption(title);
  return 0;
}

}  // namespace ostrel
