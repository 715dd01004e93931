#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>

namespace ostrel {

// One prepared SQLite statement. Values only ever reach SQL through Bind; a failed prepare or
// bind is kept and returned by Step, so a caller checks one result.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameters count from 1, as in the SQL (?1, ?2 ...).
  SqliteStatement& Bind(int index, std::int64_t value);
  SqliteStatement& Bind(int index, const std::string& text);
  SqliteStatement& BindBlob(int index, const std::string& bytes);

  // SQLITE_ROW, SQLITE_DONE or the primary error code.
  int Step();
  // Steps a statement that returns no rows: SQLITE_OK or the error code.
  int Run();

  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  std::string Blob(int column) const;

 private:
  sqlite3_stmt* statement_ = nullptr;
  int failure_ = SQLITE_OK;
};

// Runs fixed SQL (no values in it); SQLITE_OK or the primary error code.
int ExecuteSql(sqlite3* db, const char* sql);

// Runs `body` inside BEGIN IMMEDIATE ... COMMIT; anything but SQLITE_OK from the body or the
// commit rolls the whole transaction back and is returned.
int InTransaction(sqlite3* db, const std::function<int()>& body);

}  // namespace ostrel
