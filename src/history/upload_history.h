#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "history/history_rows.h"

struct sqlite3;

namespace ostrel {

// The upload history: every run and every photo sent, kept in one SQLite file,
// history.sqlite in the data folder (beside Log/ and Upload/), in WAL mode. Opened once at
// start and kept open; any thread may call it (one call at a time inside).
//
// It never stops the program: a damaged or locked file is moved aside as
// history.sqlite.broken-<time> (with its -wal and -shm) and a new one begun, and
// openingNotice() says so for the journal. When not even a new file can be made (a read-only
// folder), the history is unavailable: reads find nothing and writes fail with a journal text.
// Damage that shows only later, in a write, fails that write; the next start moves it aside.
// Every write is one transaction: a full disk or a crash loses that write and nothing before
// (commits are not flushed one by one, so a power cut may lose the last few, never the file's
// consistency). A file of a newer schema than ours is left untouched and not used.
//
// Typical use: BeginRun when a run starts, RecordPhoto when an entry has gone, EndRun when the
// run ends; FindEarlierSend for each photo being added (its hash comes from the preview
// decoder's feed, see MakeJpegThumbnail); SentPhoto's thumbnail from HistoryThumbnailJpeg.
class UploadHistory {
 public:
  static constexpr const char* kFileName = "history.sqlite";

  explicit UploadHistory(const std::string& dataDir);
  ~UploadHistory();
  UploadHistory(const UploadHistory&) = delete;
  UploadHistory& operator=(const UploadHistory&) = delete;

  // A journal text about the opening (a file moved aside, no history at all); empty when the
  // file opened as it was.
  const std::string& openingNotice() const { return openingNotice_; }
  bool available() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }

  HistoryWrite BeginRun(const RunStart& start);
  // Adds the photo to the run and its size to the run's counts, in one transaction.
  HistoryWrite RecordPhoto(std::int64_t runId, const SentPhoto& photo);
  HistoryWrite EndRun(std::int64_t runId, const RunEnd& end);

  // The duplicate test: whether anything of this size was sent (cheap, by index), and the
  // latest earlier send of the same size and SHA-256. A file of the same size with other
  // bytes is not a duplicate.
  bool AnySentOfSize(std::int64_t size);
  std::optional<EarlierSend> FindEarlierSend(std::int64_t size, const std::string& sha256);

  // Pages for the history view, by keyset: pass the last row of the previous page as `after`
  // (nullptr for the first page). Runs come newest first; a run's photos in the order they
  // went; a search by a part of the file name (case-insensitive, Cyrillic too), newest first.
  std::vector<RunRow> Runs(std::size_t limit, const RunRow* after = nullptr);
  std::vector<PhotoRow> PhotosOfRun(std::int64_t runId, std::size_t limit,
                                    const PhotoRow* after = nullptr);
  std::vector<PhotoRow> FindByName(const std::string& namePart, std::size_t limit,
                                   const PhotoRow* after = nullptr);
  // The JPEG bytes of a photo's thumbnail; none when it has none.
  std::optional<std::string> Thumbnail(std::int64_t photoId);

 private:
  // Runs `body` in one transaction; it sets the id it reports.
  HistoryWrite Write(const std::function<int(std::int64_t& id)>& body);

  std::mutex mutex_;
  std::string path_;
  std::string openingNotice_;
  sqlite3* db_ = nullptr;
};

// The mark on the card of a photo sent before: "уже отправлено 12.12.2026" (local date).
std::string AlreadySentMark(std::int64_t uploadedAt);

}  // namespace ostrel
