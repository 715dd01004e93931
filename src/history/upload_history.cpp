/*
 * Records runs and their photos in the history database. One private routine takes the mutex,
 * wraps a body in a transaction and turns its code into a journal text; the public writes supply
 * only the body, which binds values, runs the SQL and sets the id. A run has to be begun first:
 * its id is what the photo and end writes use to find its row, and each photo copies its
 * destination from that row.
 */
#include "history/upload_history.h"

#include "history/history_file.h"
#include "history/history_texts.h"
#include "history/name_key.h"
#include "history/sqlite_statement.h"
#include "platform/files/fs.h"
#include "platform/text/local_time.h"

namespace ostrel {

UploadHistory::UploadHistory(const std::string& dataDir) : path_(dataDir + "/" + kFileName) {
  MakeDirectories(dataDir);
  OpenedHistory opened = OpenHistoryFile(path_);
  db_ = opened.db;
  openingNotice_ = std::move(opened.notice);
}

UploadHistory::~UploadHistory() {
  sqlite3_close_v2(db_);
}

HistoryWrite UploadHistory::Write(const std::function<int(std::int64_t& id)>& body) {
  std::lock_guard lock(mutex_);
  HistoryWrite write;
  // With no database there is no error code to word, so the notice from the opening serves as the
  // reason.
  if (!db_) {
    write.failure = openingNotice_;
    return write;
  }
  const int result = InTransaction(db_, [&] { return body(write.id); });
  if (result != SQLITE_OK) {
    write.failure = WriteFailedText(path_, result);
    // The body may have set the id before a later statement failed; the row is rolled back, so its
    // id must not get out.
    write.id = 0;
  }
  return write;
}

HistoryWrite UploadHistory::BeginRun(const RunStart& start) {
  return Write([&](std::int64_t& id) {
    SqliteStatement insert(db_,
                           "INSERT INTO runs (started_at, protocol, target, album_id) "
                           "VALUES (?1, ?2, ?3, ?4)");
    insert.Bind(1, start.startedAt)
        .Bind(2, static_cast<std::int64_t>(start.protocol))
        .Bind(3, start.target)
        .Bind(4, start.albumId);
    const int result = insert.Run();
    // The last row id belongs to the connection, so it is read while Write still holds the mutex.
    // After a failed insert it is an older row's id, which Write clears.
    id = sqlite3_last_insert_rowid(db_);
    return result;
  });
}

HistoryWrite UploadHistory::RecordPhoto(std::int64_t runId, const SentPhoto& photo) {
  return Write([&](std::int64_t& id) {
    const std::string name = FileNameOf(photo.path);
    // Selecting from runs copies protocol, target and album into the photo row. For an unknown run
    // the SELECT yields nothing, so the statement succeeds without adding a row; the change count
    // below is what tells.
    SqliteStatement insert(db_,
                           "INSERT INTO photos (run_id, path, name, name_key, size, modified_at, "
                           "sha256, uploaded_at, protocol, target, album_id) "
                           "SELECT id, ?2, ?3, ?4, ?5, ?6, ?7, ?8, protocol, target, album_id "
                           "FROM runs WHERE id = ?1");
    insert.Bind(1, runId)
        .Bind(2, photo.path)
        .Bind(3, name)
        .Bind(4, SearchKeyOf(name))
        .Bind(5, photo.size)
        .Bind(6, photo.modifiedAt)
        .Bind(7, photo.sha256)
        .Bind(8, photo.uploadedAt);
    int result = insert.Run();
    if (result != SQLITE_OK)
      return result;
    if (sqlite3_changes(db_) != 1)
      return SQLITE_NOTFOUND;
    id = sqlite3_last_insert_rowid(db_);
    // A photo without a thumbnail gets no row in thumbnails, rather than an empty one.
    if (!photo.thumbnailJpeg.empty()) {
      SqliteStatement thumbnail(db_, "INSERT INTO thumbnails (photo_id, jpeg) VALUES (?1, ?2)");
      result = thumbnail.Bind(1, id).BindBlob(2, photo.thumbnailJpeg).Run();
      if (result != SQLITE_OK)
        return result;
    }
    // The counts change in the same transaction as the photo row, so they cannot drift apart:
    // photos of 300 and 500 bytes raise sent_count by 2 and sent_bytes by 800.
    SqliteStatement count(db_,
                          "UPDATE runs SET sent_count = sent_count + 1, "
                          "sent_bytes = sent_bytes + ?2 WHERE id = ?1");
    return count.Bind(1, runId).Bind(2, photo.size).Run();
  });
}

HistoryWrite UploadHistory::EndRun(std::int64_t runId, const RunEnd& end) {
  return Write([&](std::int64_t& id) {
    SqliteStatement update(db_,
                           "UPDATE runs SET ended_at = ?2, outcome = ?3, failed_count = ?4 "
                           "WHERE id = ?1");
    update.Bind(1, runId)
        .Bind(2, end.endedAt)
        .Bind(3, static_cast<std::int64_t>(end.outcome))
        .Bind(4, end.failedCount);
    const int result = update.Run();
    if (result != SQLITE_OK)
      return result;
    id = runId;
    // SQLite counts the rows an UPDATE matches, even when the values stay the same, so ending a
    // run twice still gives 1; 0 means that no run has this id.
    return sqlite3_changes(db_) == 1 ? SQLITE_OK : SQLITE_NOTFOUND;
  });
}

std::string AlreadySentMark(std::int64_t uploadedAt) {
  return "уже отправлено " + FormatLocalTime(uploadedAt, "%d.%m.%Y");
}

}  // namespace ostrel
