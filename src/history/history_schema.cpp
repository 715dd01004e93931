#include "history/history_schema.h"

#include <iterator>

#include "history/sqlite_statement.h"

namespace ostrel {

namespace {

// Step i brings version i to version i + 1 and ends by recording that version. A new version
// is one more entry here, never a change to an entry already shipped.
constexpr const char* kSteps[] = {
    R"sql(
CREATE TABLE runs (
  id INTEGER PRIMARY KEY,
  started_at INTEGER NOT NULL,
  ended_at INTEGER,
  outcome INTEGER NOT NULL DEFAULT 0,
  protocol INTEGER NOT NULL,
  target TEXT NOT NULL,
  album_id TEXT NOT NULL,
  sent_count INTEGER NOT NULL DEFAULT 0,
  failed_count INTEGER NOT NULL DEFAULT 0,
  sent_bytes INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX runs_by_start ON runs (started_at, id);

CREATE TABLE photos (
  id INTEGER PRIMARY KEY,
  run_id INTEGER NOT NULL REFERENCES runs (id),
  path TEXT NOT NULL,
  name TEXT NOT NULL,
  name_key TEXT NOT NULL,
  size INTEGER NOT NULL,
  modified_at INTEGER NOT NULL,
  sha256 TEXT NOT NULL,
  uploaded_at INTEGER NOT NULL,
  protocol INTEGER NOT NULL,
  target TEXT NOT NULL,
  album_id TEXT NOT NULL
);
CREATE INDEX photos_by_run ON photos (run_id, id);
CREATE INDEX photos_by_content ON photos (size, sha256, uploaded_at);

-- Kept apart so that listing and searching photos never reads the JPEG bytes.
CREATE TABLE thumbnails (
  photo_id INTEGER PRIMARY KEY REFERENCES photos (id),
  jpeg BLOB NOT NULL
);

PRAGMA user_version = 1;
)sql",
};

int VersionOf(sqlite3* db, int& version) {
  SqliteStatement read(db, "PRAGMA user_version");
  const int result = read.Step();
  if (result != SQLITE_ROW)
    return result;
  version = static_cast<int>(read.Int(0));
  return SQLITE_OK;
}

}  // namespace

int LatestHistoryVersion() {
  return static_cast<int>(std::size(kSteps));
}

int MigrateHistory(sqlite3* db) {
  // The version is read inside each step's transaction, so the write lock it takes also
  // tells a file that someone else holds.
  for (;;) {
    bool latest = false;
    const int result = InTransaction(db, [&] {
      int version = 0;
      const int read = VersionOf(db, version);
      if (read != SQLITE_OK)
        return read;
      if (version > LatestHistoryVersion())
        return SQLITE_MISMATCH;
      latest = version == LatestHistoryVersion();
      return latest ? SQLITE_OK : ExecuteSql(db, kSteps[version]);
    });
    if (result != SQLITE_OK || latest)
      return result;
  }
}

}  // namespace ostrel
