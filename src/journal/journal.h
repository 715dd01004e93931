#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "loop/message_queue.h"
#include "loop/services.h"

namespace ostrel {

// The upload worker's way into the journal: posts WM_JOURNAL_TEXT with the text, which the UI
// thread writes in posting order. Returns the message's ticket.
std::uint64_t PostJournalText(MessageQueue& window, std::string text);

// Appends one record and its CR LF to a journal file. False, with nothing written, when the
// file cannot be opened (missing folder, no rights, another writer holds it); a FileError
// when writing fails, and then the file keeps its former content.
bool AppendJournalRecord(const std::string& path, const std::string& record);

// The newest non-empty lines of a journal, oldest first. Lines are added one at a time and
// the oldest is dropped as soon as more than `limit` are held, so at most limit + 1 lines are
// ever in memory.
class RecentLines {
 public:
  explicit RecentLines(int limit) : limit_(limit < 0 ? 0 : static_cast<std::size_t>(limit)) {}

  // Takes the line; when that drops the oldest one, its storage comes back in `line`, so a
  // long read stops allocating once the list is full.
  void Add(std::string& line);
  const std::deque<std::string>& lines() const { return lines_; }
  // The most lines held at any moment.
  std::size_t mostHeld() const { return mostHeld_; }

 private:
  std::size_t limit_;
  std::deque<std::string> lines_;
  std::size_t mostHeld_ = 0;
};

// The day's journal of the main window: each record goes to the file and into the page.
class Journal {
 public:
  // Creates the Log folder and names the day's file in it.
  Journal(Services& services, const std::string& logDir);

  // A failure to write is shown to the user in a dialog, never thrown; once the window is
  // closing nothing is shown, so a full disk cannot hold the exit up.
  void WriteJournal(const std::string& text);
  // The same, and the page is told the line's kind ("error", "success"); the file's bytes are
  // those of WriteJournal.
  void WriteJournal(const std::string& text, const std::string& kind);
  // Shows the newest `lastLogRecords` records of the file in the page.
  void LoadJournalTail(int lastLogRecords);
  int OnJournalText(const JournalTextMessage& message);

  // The day's file, named when the window is made.
  std::string path;

 private:
  Services& services_;
};

// Streams the journal file and keeps its last `limit` non-empty lines. Empty when the file
// cannot be read or `limit` is 0 or less.
RecentLines ReadJournalTail(const std::string& path, int limit);

}  // namespace ostrel
