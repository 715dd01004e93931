/*
 * Gives history tests a view of the database and of photos that bypasses the history code: raw SQL
 * through sqlite3, a digest from the sha256sum tool, and a photo record built from a file. Each
 * SQL call opens and closes its own connection.
 */
#include "history_support.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>

#include "history/history_thumbnail.h"
#include "platform/image/jpeg_preview.h"

namespace ostrel::test {

std::vector<std::string> SqliteColumn(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> values;
  // Without the create flag a missing database stays missing and yields an empty list.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        // NULL becomes an empty string; the text is copied because the next step invalidates the
        // pointer.
        values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
    }
    sqlite3_finalize(statement);
  }
  // Runs after a failed open too, since sqlite3 usually hands out a handle even then.
  sqlite3_close_v2(db);
  return values;
}

std::string SqliteScalar(const std::string& path, const std::string& sql) {
  const std::vector<std::string> values = SqliteColumn(path, sql);
  return values.empty() ? std::string() : values.front();
}

bool SqliteExecute(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  bool done = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close_v2(db);
  return done;
}

std::string Sha256sumOf(const std::string& path) {
  std::FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
  if (!pipe)
    return {};
  // A SHA-256 digest is 64 hex digits; the file name after it is not read.
  char hex[64];
  const std::size_t got = std::fread(hex, 1, sizeof hex, pipe);
  pclose(pipe);
  return std::string(hex, got);
}

SentPhoto SentPhotoOf(const std::string& path, std::int64_t uploadedAt) {
  SentPhoto photo;
  photo.path = path;
  photo.uploadedAt = uploadedAt;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    photo.size = info.st_size;
    photo.modifiedAt = info.st_mtime;
  }
  Sha256Digest digest;
  // This call also fills the digest, so it must come before Hex().
  const JpegThumbnail preview = MakeJpegThumbnail(path, &digest);
  photo.sha256 = digest.Hex();
  photo.thumbnailJpeg = HistoryThumbnailJpeg(preview.image);
  return photo;
}

}  // namespace ostrel::test
