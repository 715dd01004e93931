#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// The values a history row holds, as the callers of UploadHistory hand them in and get them
// back. Times are whole seconds since 1970; sizes are bytes.

enum class HistoryProtocol { kFtp = 1, kHttp = 2 };

// How a run ended. A run whose program ended before the run did stays kUnfinished.
enum class RunOutcome { kUnfinished = 0, kFinished = 1, kWithFailures = 2, kStopped = 3 };

struct RunStart {
  std::int64_t startedAt = 0;
  HistoryProtocol protocol = HistoryProtocol::kFtp;
  std::string target;  // the FTP run directory or the HTTP endpoint
  std::string albumId;
};

struct RunEnd {
  std::int64_t endedAt = 0;
  RunOutcome outcome = RunOutcome::kFinished;
  int failedCount = 0;
};

// One photo that has gone up. Its run's protocol, target and album are copied onto its row.
struct SentPhoto {
  std::string path;  // the local file, as the queue names it
  std::int64_t size = 0;
  std::int64_t modifiedAt = 0;
  std::string sha256;         // 64 lowercase hexadecimal digits (Sha256Digest::Hex)
  std::string thumbnailJpeg;  // HistoryThumbnailJpeg; may be empty
  std::int64_t uploadedAt = 0;
};

struct RunRow {
  std::int64_t id = 0;
  std::int64_t startedAt = 0;
  std::int64_t endedAt = 0;  // 0 while kUnfinished
  RunOutcome outcome = RunOutcome::kUnfinished;
  HistoryProtocol protocol = HistoryProtocol::kFtp;
  std::string target;
  std::string albumId;
  int sentCount = 0;  // photos recorded in the run
  int failedCount = 0;
  std::int64_t sentBytes = 0;
};

struct PhotoRow {
  std::int64_t id = 0;
  std::int64_t runId = 0;
  std::string path;
  std::string name;  // the file name part of path
  std::int64_t size = 0;
  std::int64_t modifiedAt = 0;
  std::string sha256;
  std::int64_t uploadedAt = 0;
  HistoryProtocol protocol = HistoryProtocol::kFtp;
  std::string target;
  std::string albumId;
  bool hasThumbnail = false;
};

// The latest earlier send of the same content.
struct EarlierSend {
  std::int64_t photoId = 0;
  std::int64_t uploadedAt = 0;
  std::string path;
};

// What a write to the history did: succeeded (failure empty), or the Russian text of one
// journal line saying why the history lacks it. Nothing else is lost either way.
struct HistoryWrite {
  std::string failure;
  std::int64_t id = 0;  // the new run's id, from BeginRun

  explicit operator bool() const { return failure.empty(); }
};

}  // namespace ostrel
