/*
 * Reads a journal line by line into a bounded queue. One string travels round: the queue takes its
 * contents and, once full, hands back the storage of the line it drops.
 */
#include "journal/journal.h"
#include "platform/files/text_file.h"

namespace ostrel {

void RecentLines::Add(std::string& line) {
  if (line.empty())
    return;
  lines_.push_back(std::move(line));
  if (lines_.size() > mostHeld_)
    mostHeld_ = lines_.size();
  // With a limit of 2, adding a, b and c holds three lines for a moment, then drops a; mostHeld_
  // stays at 3.
  if (lines_.size() > limit_) {
    line = std::move(lines_.front());
    lines_.pop_front();
  }
}

RecentLines ReadJournalTail(const std::string& path, int limit) {
  RecentLines tail(limit);
  if (limit <= 0)
    return tail;
  TextFileReader reader;
  if (!reader.Open(path))
    return tail;
  std::string line;
  while (reader.ReadLine(line))
    tail.Add(line);
  return tail;
}

}  // namespace ostrel
