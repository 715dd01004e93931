// The journal: one record per call, appended to the day's file and mirrored into the page.
#include "journal/journal.h"

#include "platform/files/file_error.h"
#include "platform/files/text_file.h"
#include "platform/text/local_time.h"
#include "ui/ostrel_dlg.h"
#include "ui/page_call.h"

namespace ostrel {

namespace {

constexpr char kJournalErrorCaption[] = "Ошибка при операции с журналом";
constexpr char kUnknownJournalError[] = "Произошла неопознанная ошибка при операции с журналом.";
constexpr std::size_t kMaxDescription = 1023;

void ShowJournalError(Shell& shell, const std::string& text) {
  try {
    shell.ShowError(kJournalErrorCaption, text);
  } catch (...) {
    // Nothing is left to tell the user with.
  }
}

}  // namespace

std::uint64_t PostJournalText(MessageQueue& window, std::string text) {
  return window.Post({WM_JOURNAL_TEXT, 0, 0, std::move(text)});
}

bool AppendJournalRecord(const std::string& path, const std::string& record) {
  TextFileWriter file;
  if (!file.Open(path))
    return false;
  RaiseFileError(file.Write(record), path);
  RaiseFileError(file.WriteLineEnd(), path);
  RaiseFileError(file.Close(), path);
  return true;
}

void COstrelDlg::WriteJournal(const std::string& text) {
  try {
    const std::string record = FormatLocalTime(NowSeconds(), "%d.%m.%Y %H:%M:%S") + "\t" + text;
    AppendJournalRecord(journalPath, record);
    PageCall(page(), AppendLogCall(record));
  } catch (const FileError& error) {
    ShowJournalError(shell(), error.Describe(kMaxDescription));
  } catch (...) {
    ShowJournalError(shell(), kUnknownJournalError);
  }
}

int COstrelDlg::OnJournalText(const WindowMessage& message) {
  if (message.text)
    WriteJournal(*message.text);
  return 0;
}

void COstrelDlg::LoadJournalTail() {
  try {
    WaitCursor wait(shell());
    const RecentLines tail = ReadJournalTail(journalPath, settings.lastLogRecords);
    for (const std::string& line : tail.lines())
      PageCall(page(), AppendLogCall(line));
  } catch (...) {
    // The tail is a courtesy: what reached the page stays, nothing is reported.
  }
}

}  // namespace ostrel
