#pragma once

#include <string>

struct sqlite3;

namespace ostrel {

struct OpenedHistory {
  sqlite3* db = nullptr;  // null when no history could be opened
  std::string notice;     // a journal text when the file was moved aside or none opened
};

// Opens the history file at `path` at the latest schema version, in WAL mode, checked. A
// damaged or locked file is moved aside (MoveHistoryAside) and a new one begun.
OpenedHistory OpenHistoryFile(const std::string& path);

// Renames `path` and its -wal and -shm companions to path.broken-<local time>[-n] so that
// SQLite can still open the copy with its log; the new name, or empty when the rename fails.
std::string MoveHistoryAside(const std::string& path);

}  // namespace ostrel
