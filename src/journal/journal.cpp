// The journal: one record per call, appended to the day's file and mirrored into the page.
#include "journal/journal.h"

#include "loop/page_call.h"
#include "loop/shell.h"
#include "platform/files/file_error.h"
#include "platform/files/fs.h"
#include "platform/files/text_file.h"
#include "platform/text/local_time.h"

namespace ostrel {

namespace {

constexpr char kJournalErrorCaption[] = "Ошибка при операции с журналом";
constexpr char kUnknownJournalError[] = "Произошла неопознанная ошибка при операции с журналом.";

// Called from catch blocks, whose own exceptions the sibling handlers would not catch, so anything
// thrown here has to be swallowed here for WriteJournal to keep its promise.
void ShowJournalError(Shell& shell, const std::string& text) {
  try {
    shell.ShowError(kJournalErrorCaption, text);
  } catch (...) {
    // Nothing is left to tell the user with.
  }
}

}  // namespace

std::uint64_t PostJournalText(MessageQueue& window, std::string text) {
  // Only queues the text; the file and the page are touched when OnJournalText handles the
  // message.
  return window.Post(JournalTextMessage{std::move(text), {}});
}

bool AppendJournalRecord(const std::string& path, const std::string& record) {
  TextFileWriter file;
  if (!file.Open(path))
    return false;
  RaiseFileError(file.Write(record), path);
  RaiseFileError(file.WriteLineEnd(), path);
  // Close is checked like the writes, since a delayed write error may surface only there.
  RaiseFileError(file.Close(), path);
  return true;
}

Journal::Journal(Services& services, const std::string& logDir) : services_(services) {
  MakeDirectories(logDir);
  // The format brings its own slash, so `logDir` comes without one: "Log" gives
  // "Log/log_05.03.2026.txt" on 5 March. The date is taken once, so records made after midnight
  // still go to this file.
  path = logDir + FormatLocalTime(NowSeconds(), "/log_%d.%m.%Y.txt");
}

void Journal::WriteJournal(const std::string& text) {
  WriteJournal(text, {});
}

void Journal::WriteJournal(const std::string& text, const std::string& kind) {
  try {
    const std::string record = FormatLocalTime(NowSeconds(), "%d.%m.%Y %H:%M:%S") + "\t" + text;
    // The file comes before the page: an exception while writing skips the page calls, so that
    // record is not shown as if it were kept.
    AppendJournalRecord(path, record);
    PageCall(services_.page(), AppendLogCall(record));
    // This call carries a kind but no line, so it has to come right after the append it refers to.
    if (!kind.empty())
      PageCall(services_.page(), SetLastLogKindCall(kind));
  } catch (const FileError& error) {
    if (!services_.closing)
      ShowJournalError(services_.shell(), error.Describe(kMaxDescriptionChars));
  } catch (...) {
    if (!services_.closing)
      ShowJournalError(services_.shell(), kUnknownJournalError);
  }
}

int Journal::OnJournalText(const JournalTextMessage& message) {
  // A message without text is dropped; an empty text is still written, as a record with only its
  // time.
  if (message.text)
    WriteJournal(*message.text, message.kind);
  return 0;
}

void Journal::LoadJournalTail(int lastLogRecords) {
  try {
    WaitCursor wait(services_.shell());
    const RecentLines tail = ReadJournalTail(path, lastLogRecords);
    // Lines go oldest first through the same append call as live records, which leaves the newest
    // last.
    for (const std::string& line : tail.lines())
      PageCall(services_.page(), AppendLogCall(line));
  } catch (...) {
    // The tail is a courtesy: what reached the page stays, nothing is reported.
  }
}

}  // namespace ostrel
