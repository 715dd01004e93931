#include "history/history_file.h"

#include <sys/stat.h>

#include <cstdio>

#include "history/history_schema.h"
#include "history/history_texts.h"
#include "history/sqlite_statement.h"
#include "platform/text/local_time.h"

namespace ostrel {

namespace {

// Long enough for a short write of another program to end, short enough for a start.
constexpr int kBusyMilliseconds = 500;

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// SQLITE_ROW's text of a one-row pragma, compared with `expected`.
int ExpectPragma(sqlite3* db, const char* sql, const char* expected, int otherwise) {
  SqliteStatement pragma(db, sql);
  const int result = pragma.Step();
  if (result != SQLITE_ROW)
    return result;
  return pragma.Text(0) == expected ? SQLITE_OK : otherwise;
}

int Prepare(sqlite3* db) {
  sqlite3_busy_timeout(db, kBusyMilliseconds);
  // For a new file only: pages of 8 KB hold three thumbnails where 4 KB pages hold one.
  int result = ExecuteSql(db, "PRAGMA page_size = 8192");
  if (result == SQLITE_OK)
    result = ExpectPragma(db, "PRAGMA journal_mode = WAL", "wal", SQLITE_CANTOPEN);
  if (result == SQLITE_OK)
    result = ExecuteSql(db, "PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON");
  if (result == SQLITE_OK)
    result = MigrateHistory(db);
  // Damage past the first pages shows only when they are read: read them all now, once.
  if (result == SQLITE_OK)
    result = ExpectPragma(db, "PRAGMA quick_check", "ok", SQLITE_CORRUPT);
  return result;
}

// The database connection (null when even that failed) and the code of the first failing
// step. A failed connection is closed only after its file has been moved aside: closing it
// would delete the -wal and -shm that belong to the damaged file.
sqlite3* OpenAsItIs(const std::string& path, int& code) {
  sqlite3* db = nullptr;
  code = sqlite3_open_v2(path.c_str(), &db,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  code &= 0xff;
  if (code == SQLITE_OK)
    code = Prepare(db);
  return db;
}

bool Damaged(int code) {
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}
bool Locked(int code) {
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

}  // namespace

std::string MoveHistoryAside(const std::string& path) {
  const std::string stem = path + ".broken-" + FormatLocalTime(NowSeconds(), "%Y%m%d-%H%M%S");
  std::string target = stem;
  for (int n = 2; Exists(target) || Exists(target + "-wal"); ++n)
    target = stem + "-" + std::to_string(n);
  if (std::rename(path.c_str(), target.c_str()) != 0)
    return {};
  for (const char* companion : {"-wal", "-shm"}) {
    if (Exists(path + companion))
      std::rename((path + companion).c_str(), (target + companion).c_str());
  }
  return target;
}

OpenedHistory OpenHistoryFile(const std::string& path) {
  OpenedHistory opened;
  int code = SQLITE_OK;
  sqlite3* db = OpenAsItIs(path, code);
  if (code == SQLITE_OK) {
    opened.db = db;
    return opened;
  }
  const bool locked = Locked(code);
  const std::string movedTo = Damaged(code) || locked ? MoveHistoryAside(path) : std::string();
  sqlite3_close_v2(db);
  if (!movedTo.empty()) {
    db = OpenAsItIs(path, code);
    if (code == SQLITE_OK) {
      opened.db = db;
      opened.notice = MovedAsideText(locked, movedTo);
      return opened;
    }
    sqlite3_close_v2(db);
  }
  opened.notice = NoHistoryText(path, code);
  return opened;
}

}  // namespace ostrel
