#pragma once

#include <cstdint>
#include <string>

#include "history/history_rows.h"
#include "platform/files/sha256_digest.h"

namespace ostrel {

class UploadHistory;
class WorkerChannel;

// A run's rows in the upload history, written by the worker on its own thread: the run's at
// its start and end, and each photo's before its queue file is removed, so that after a crash
// every photo sent has its row or is still queued. A failed write becomes one journal line
// (once while the same failure repeats) and the upload goes on. Without a history (none
// given, or none could be opened: the journal said so at start) it does nothing.
class RunHistory {
 public:
  RunHistory(UploadHistory* history, WorkerChannel& channel, HistoryProtocol protocol,
             std::string albumId);

  // The run's row, with where its photos go; once, before any photo.
  void Begin(const std::string& destination);
  bool Begun() const { return begun_; }
  // The feed the next photo's transfer hands its bytes to.
  ReadFeed* StartPhoto();
  // The photo the last StartPhoto was for has gone; its thumbnail comes from the entry's
  // preview bitmap (or, without one, from the image itself).
  void PhotoSent(const std::string& imagePath, std::uint64_t size, const std::string& previewPath);
  void End(RunOutcome outcome, int failedCount);

 private:
  // The SHA-256 of what the transfer read, and how much that was: a transfer that started
  // over (a reconnection, a rewound body) read some bytes twice.
  class TransferDigest final : public ReadFeed {
   public:
    void Feed(const void* bytes, std::size_t size) override;
    // The file's SHA-256: the fed one when exactly `size` bytes came, else read anew.
    std::string HexOf(const std::string& path, std::uint64_t size) const;

   private:
    Sha256Digest digest_;
    std::uint64_t fed_ = 0;
  };

  void Report(const HistoryWrite& write);

  UploadHistory* history_;
  WorkerChannel& channel_;
  HistoryProtocol protocol_;
  std::string albumId_;
  std::int64_t runId_ = 0;
  bool begun_ = false;
  TransferDigest digest_;
  std::string lastFailure_;
};

}  // namespace ostrel
