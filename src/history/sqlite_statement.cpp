/*
 * Wraps a prepared statement so that failures travel as values instead of exceptions. The first
 * failure is stored, turns later binds into no-ops and comes out of the step, which lets callers
 * chain binds and test one result. The transaction helper runs a callback between BEGIN and COMMIT
 * and lets the callback's code choose between commit and rollback.
 */
#include "history/sqlite_statement.h"

namespace ostrel {

namespace {

// Extended codes keep the primary one in the low byte: SQLITE_CONSTRAINT_UNIQUE, 2067, becomes 19.
int Primary(int code) {
  return code & 0xff;
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
  failure_ = Primary(sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr));
}

SqliteStatement::~SqliteStatement() {
  // After a failed prepare the pointer is null, which sqlite3_finalize accepts.
  sqlite3_finalize(statement_);
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
  if (failure_ == SQLITE_OK)
    failure_ = Primary(sqlite3_bind_int64(statement_, index, value));
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const std::string& text) {
  if (failure_ == SQLITE_OK) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be bound and be gone
    // before the step.
    failure_ = Primary(sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                           SQLITE_TRANSIENT, SQLITE_UTF8));
  }
  return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const std::string& bytes) {
  if (failure_ == SQLITE_OK) {
    failure_ = Primary(
        sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  }
  return *this;
}

int SqliteStatement::Step() {
  if (failure_ != SQLITE_OK)
    return failure_;
  const int result = Primary(sqlite3_step(statement_));
  // ROW and DONE are not kept, so a query can be stepped on; an error sticks and is returned by
  // each later Step.
  if (result != SQLITE_ROW && result != SQLITE_DONE)
    failure_ = result;
  return result;
}

int SqliteStatement::Run() {
  const int result = Step();
  return result == SQLITE_DONE || result == SQLITE_ROW ? SQLITE_OK : result;
}

std::int64_t SqliteStatement::Int(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::Text(int column) const {
  // The text is fetched before its length, because fetching may convert the value and change the
  // byte count. NULL reads as an empty string.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  return text
             ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
             : std::string();
}

std::string SqliteStatement::Blob(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
  return bytes ? std::string(bytes,
                             static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
               : std::string();
}

int ExecuteSql(sqlite3* db, const char* sql) {
  return Primary(sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

int InTransaction(sqlite3* db, const std::function<int()>& body) {
  // IMMEDIATE asks for the write lock at once, so a rival writer shows up as SQLITE_BUSY before
  // the body has run.
  int result = ExecuteSql(db, "BEGIN IMMEDIATE");
  if (result != SQLITE_OK)
    return result;
  result = body();
  if (result == SQLITE_OK)
    result = ExecuteSql(db, "COMMIT");
  // On some errors, a full disk for one, SQLite may roll back by itself; autocommit is then on
  // again and there is nothing left to undo. The result of ROLLBACK is dropped so that the caller
  // gets the first error.
  if (result != SQLITE_OK && !sqlite3_get_autocommit(db))
    ExecuteSql(db, "ROLLBACK");
  return result;
}

}  // namespace ostrel
