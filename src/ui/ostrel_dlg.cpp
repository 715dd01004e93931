/*
 * Builds the window's controllers and carries the program from its first page to its close.
 * OnInitDialog returns the filled template for the shell to show, and OnStartupLoad later restores
 * the queue and the journal into that page. The close steps set services.closing, which the
 * start-up load checks between its steps, so closing during a long start cuts it short. The shell
 * and page must be attached before the steps that use them.
 */
#include "ui/ostrel_dlg.h"

#include <utility>

#include "app/settings_form.h"
#include "auth/auth_controller.h"
#include "history/history_view.h"
#include "history/upload_history.h"
#include "journal/journal.h"
#include "loop/page.h"
#include "loop/page_address.h"
#include "loop/shell.h"
#include "platform/files/temp_file.h"
#include "platform/files/text_file.h"
#include "queue/queue_controller.h"
#include "ui/page_template.h"
#include "upload/upload_controller.h"

namespace ostrel {

namespace {

const char* Checked(bool on) {
  return on ? "CHECKED" : "UNCHECKED";
}

}  // namespace

// Members are built in the order the class declares them, not in the order of this list. auth
// comes before upload, so its lambda looks upload up when called and must not be called until
// upload exists.
COstrelDlg::COstrelDlg(AppPaths appPaths)
    : paths(std::move(appPaths)),
      journal(std::make_unique<Journal>(services, paths.logDir)),
      services(paths, *journal, messages),
      form(std::make_unique<SettingsForm>(services)),
      queue(std::make_unique<QueueController>(services)),
      auth(std::make_unique<AuthController>(services, *form,
                                            [this] { return upload->WorkerExists(); })),
      upload(std::make_unique<UploadController>(services, *form, *auth, *queue)),
      historyView(std::make_unique<HistoryView>(services)) {}

// Defined here because the header only forward-declares the controllers, and unique_ptr needs the
// full types to delete them.
COstrelDlg::~COstrelDlg() = default;

// If the template file cannot be read, the text stays empty and so does the returned page.
std::string COstrelDlg::OnInitDialog() {
  instanceChecker.Publish([this] { services.shell().PresentWindow(); });
  journal->WriteJournal("Начало программы");
  // Follows the start record, so an opening notice from the history is journaled after it.
  OpenHistory();
  std::vector<std::string> lines;
  std::string text;
  if (ReadTextLines(paths.designDir + "/content.htm", lines)) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Line ends go between lines only: "a" and "b" become "a\r\nb", with none at the end.
      if (i > 0)
        text += "\r\n";
      text += lines[i];
    }
  }
  return FillTemplate(text);
}

// A second call does nothing once a history is open. If opening fails, services gets no history,
// and readers such as the thumbnail lookup must cope with null.
void COstrelDlg::OpenHistory() {
  if (history)
    return;
  try {
    history = std::make_unique<UploadHistory>(paths.dataDir);
  } catch (...) {
    return;  // out of memory: the program goes on without a history
  }
  services.AttachHistory(history.get());
  if (!history->openingNotice().empty())
    journal->WriteJournal(history->openingNotice());
}

PageFolders COstrelDlg::ServedFolders() {
  // The history is looked up at each request, so one attached later is still found. The function
  // keeps `this` and must not outlive the window.
  return {paths.designDir, paths.uploadDir, [this](std::int64_t photoId) {
            UploadHistory* opened = services.history();
            return opened ? opened->Thumbnail(photoId) : std::nullopt;
          }};
}

std::string COstrelDlg::FillTemplate(const std::string& templateText) const {
  return ReplacePlaceholders(templateText,
                             {
                                 {"$app_path$", AppPathUri()},
                                 {"$auth_store$", Checked(form->saveLoginPassword == 1)},
                                 {"$auth_login$", form->authLogin},
                                 {"$auth_pass$", form->authPassword},
                                 {"$auth_url$", form->authServer},
                                 {"$ftp_passive$", Checked(form->settings.ftpPassive != 0)},
                                 {"$use_http$", Checked(form->settings.useHttp != 0)},
                                 {"$LastLogRecords$", form->settings.lastLogRecordsText},
                                 {"$LogName$", journal->path},
                             });
}

void COstrelDlg::OnOK() {
  // Set before anything else, so that a start-up load still waiting further up the stack stops at
  // its next check.
  services.closing = true;
  auth->Cancel();
  upload->CancelRetry();
  upload->StopUploadWorker();
  journal->WriteJournal("Конец программы");
  // The one step OnCancel leaves out; it runs before the dialog is ended.
  form->DoDataExchange(true);
  services.shell().EndDialog();
}

void COstrelDlg::OnCancel() {
  services.closing = true;
  auth->Cancel();
  upload->CancelRetry();
  upload->StopUploadWorker();
  journal->WriteJournal("Конец программы");
  services.shell().EndDialog();
}

void COstrelDlg::OnExitCommand() {
  OnOK();
}

int COstrelDlg::OnStartupLoad() {
  ClearOwnTempFolder();  // descriptors a killed run left behind
  Page& page = services.page();
  Shell& shell = services.shell();
  if (!page.HasDocument())
    return 0;
  page.Refresh();
  // Handling messages here lets the page finish loading and the user close the window; without the
  // closing test a close would leave this loop waiting.
  while (page.ReadyState() != "complete" && !services.closing)
    shell.HandleOneMessage();
  // Read once, since the captions below add progress text to it and the last one restores it
  // alone.
  const std::string title = page.Title();
  shell.SetCaption(title + " - загружаются изображения...");
  queue->RestoreQueue();
  if (services.closing)
    return 0;
  queue->UpdateQueueSummary();
  if (services.closing)
    return 0;
  shell.SetCaption(title + " - загружается журнал...");
  journal->LoadJournalTail(form->settings.lastLogRecords);
  if (services.closing)
    return 0;
  shell.SetCaption(title);
  return 0;
}

}  // namespace ostrel
