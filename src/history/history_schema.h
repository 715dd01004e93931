#pragma once

struct sqlite3;

namespace ostrel {

// The schema version this program writes (PRAGMA user_version); 0 is an empty file.
int LatestHistoryVersion();

// Brings an open history from its version to the latest, one transaction per step, so a
// crash between steps leaves a file of some whole version. SQLITE_OK, SQLITE_MISMATCH for a
// file of a newer version than ours (left untouched), or the failing step's error code.
int MigrateHistory(sqlite3* db);

}  // namespace ostrel
