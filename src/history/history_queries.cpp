// The reads of the upload history: the duplicate test and the pages of the history view.
#include <limits>

#include "history/name_key.h"
#include "history/sqlite_statement.h"
#include "history/upload_history.h"

namespace ostrel {

namespace {

// PhotoOf reads these columns by position, so the list and its indexes must change together.
// EXISTS gives 1 or 0 without fetching the JPEG, and the trailing space lets a WHERE clause follow
// directly.
constexpr const char* kPhotoColumns =
    "SELECT p.id, p.run_id, p.path, p.name, p.size, p.modified_at, p.sha256, p.uploaded_at, "
    "p.protocol, p.target, p.album_id, "
    "EXISTS (SELECT 1 FROM thumbnails t WHERE t.photo_id = p.id) FROM photos p ";

// The statement must be standing on a row, that is, its last Step returned SQLITE_ROW.
PhotoRow PhotoOf(const SqliteStatement& row) {
  PhotoRow photo;
  photo.id = row.Int(0);
  photo.runId = row.Int(1);
  photo.path = row.Text(2);
  photo.name = row.Text(3);
  photo.size = row.Int(4);
  photo.modifiedAt = row.Int(5);
  photo.sha256 = row.Text(6);
  photo.uploadedAt = row.Int(7);
  photo.protocol = static_cast<HistoryProtocol>(row.Int(8));
  photo.target = row.Text(9);
  photo.albumId = row.Text(10);
  photo.hasThumbnail = row.Int(11) != 0;
  return photo;
}

// Reading ends at the first step that yields no row, be it the end or an error, and the rows read
// so far are returned.
std::vector<PhotoRow> PhotosOf(SqliteStatement& query) {
  std::vector<PhotoRow> photos;
  while (query.Step() == SQLITE_ROW)
    photos.push_back(PhotoOf(query));
  return photos;
}

// SQLite takes a negative LIMIT as no limit at all, so a count too large for a signed 64-bit value
// is capped instead of wrapping below zero.
std::int64_t Limit(std::size_t limit) {
  return static_cast<std::int64_t>(
      std::min<std::size_t>(limit, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace

// A cheap test ahead of FindEarlierSend: when no photo of this size is recorded, no digest can
// match, so the file need not be hashed for it.
bool UploadHistory::AnySentOfSize(std::int64_t size) {
  // OpenHistoryFile opens its connection with SQLITE_OPEN_NOMUTEX, so SQLite does not serialize
  // calls itself. The lock comes before the look at db_, and the statement, declared later, is
  // destroyed before the lock is released.
  std::lock_guard lock(mutex_);
  if (!db_)
    return false;
  SqliteStatement query(db_, "SELECT 1 FROM photos WHERE size = ?1 LIMIT 1");
  return query.Bind(1, size).Step() == SQLITE_ROW;
}

std::optional<EarlierSend> UploadHistory::FindEarlierSend(std::int64_t size,
                                                          const std::string& sha256) {
  std::lock_guard lock(mutex_);
  if (!db_)
    return std::nullopt;
  // The index photos_by_content holds size, sha256 and uploaded_at in this order, so the newest
  // match is found without sorting.
  SqliteStatement query(db_,
                        "SELECT id, uploaded_at, path FROM photos "
                        "WHERE size = ?1 AND sha256 = ?2 ORDER BY uploaded_at DESC LIMIT 1");
  if (query.Bind(1, size).Bind(2, sha256).Step() != SQLITE_ROW)
    return std::nullopt;
  return EarlierSend{query.Int(0), query.Int(1), query.Text(2)};
}

std::vector<RunRow> UploadHistory::Runs(std::size_t limit, const RunRow* after) {
  std::lock_guard lock(mutex_);
  std::vector<RunRow> runs;
  if (!db_)
    return runs;
  // Pages run from newest to oldest, and `after` is the last row of the previous page. The id
  // breaks ties between equal start times: after (100, 7) come (100, 6) and (99, 50), but not
  // (100, 8). For the first page ?1 is 1 and the zeros bound below have no effect.
  SqliteStatement query(db_,
                        "SELECT id, started_at, ended_at, outcome, protocol, target, album_id, "
                        "sent_count, failed_count, sent_bytes FROM runs "
                        "WHERE ?1 OR (started_at, id) < (?2, ?3) "
                        "ORDER BY started_at DESC, id DESC LIMIT ?4");
  query.Bind(1, std::int64_t{after == nullptr})
      .Bind(2, after ? after->startedAt : 0)
      .Bind(3, after ? after->id : 0)
      .Bind(4, Limit(limit));
  while (query.Step() == SQLITE_ROW) {
    RunRow run;
    run.id = query.Int(0);
    run.startedAt = query.Int(1);
    run.endedAt = query.Int(2);
    run.outcome = static_cast<RunOutcome>(query.Int(3));
    run.protocol = static_cast<HistoryProtocol>(query.Int(4));
    run.target = query.Text(5);
    run.albumId = query.Text(6);
    run.sentCount = static_cast<int>(query.Int(7));
    run.failedCount = static_cast<int>(query.Int(8));
    run.sentBytes = query.Int(9);
    runs.push_back(std::move(run));
  }
  return runs;
}

std::vector<PhotoRow> UploadHistory::PhotosOfRun(std::int64_t runId, std::size_t limit,
                                                 const PhotoRow* after) {
  std::lock_guard lock(mutex_);
  if (!db_)
    return {};
  SqliteStatement query(
      db_, (std::string(kPhotoColumns) + "WHERE p.run_id = ?1 AND p.id > ?2 ORDER BY p.id LIMIT ?3")
               .c_str());
  // Ids rise within the list, so a first page can start after 0 without a separate flag, as long
  // as ids are positive.
  query.Bind(1, runId).Bind(2, after ? after->id : 0).Bind(3, Limit(limit));
  return PhotosOf(query);
}

std::vector<PhotoRow> UploadHistory::FindByName(const std::string& namePart, std::size_t limit,
                                                const PhotoRow* after) {
  std::lock_guard lock(mutex_);
  if (!db_)
    return {};
  // instr looks for the key literally, so "%" and "_" in a name are no wildcards as they would be
  // with LIKE. Ids fall here, so no fixed number can stand for the first page and ?2 switches the
  // bound off.
  SqliteStatement query(
      db_, (std::string(kPhotoColumns) + "WHERE instr(p.name_key, ?1) > 0 AND (?2 OR p.id < ?3) "
                                         "ORDER BY p.id DESC LIMIT ?4")
               .c_str());
  // The typed part is turned into a key because it is compared with name_key, not with the name as
  // shown.
  query.Bind(1, SearchKeyOf(namePart))
      .Bind(2, std::int64_t{after == nullptr})
      .Bind(3, after ? after->id : 0)
      .Bind(4, Limit(limit));
  return PhotosOf(query);
}

std::optional<std::string> UploadHistory::Thumbnail(std::int64_t photoId) {
  std::lock_guard lock(mutex_);
  if (!db_)
    return std::nullopt;
  SqliteStatement query(db_, "SELECT jpeg FROM thumbnails WHERE photo_id = ?1");
  // No open history, no stored thumbnail and a failed read all give the same empty result.
  if (query.Bind(1, photoId).Step() != SQLITE_ROW)
    return std::nullopt;
  return query.Blob(0);
}

}  // namespace ostrel
