/*
 * Records a run and its sent photos in the upload history. Begin obtains the run id, and PhotoSent
 * and End do nothing while it is 0. StartPhoto must precede each photo's transfer, because it
 * clears the digest that PhotoSent later reads. Results of the writes go through Report, which
 * journals failures.
 */
#include "upload/run_history.h"

#include <optional>

#include "history/history_thumbnail.h"
#include "history/upload_history.h"
#include "platform/files/file_ops.h"
#include "platform/image/bmp_reader.h"
#include "platform/image/jpeg_preview.h"
#include "platform/text/local_time.h"
#include "upload/worker_channel.h"

namespace ostrel {

namespace {

std::string ThumbnailOf(const std::string& imagePath, const std::string& previewPath) {
  // The preview bitmap is tried first; the image is decoded only without it. If both fail the
  // thumbnail is empty and the photo's row is still written.
  std::optional<RgbImage> picture = ReadBmp24(previewPath);
  if (!picture) {
    JpegThumbnail decoded = MakeJpegThumbnail(imagePath);
    if (decoded.failure != PreviewFailure::kNone)
      return {};
    picture = std::move(decoded.image);
  }
  return HistoryThumbnailJpeg(*picture);
}

}  // namespace

void RunHistory::TransferDigest::Feed(const void* bytes, std::size_t size) {
  digest_.Feed(bytes, size);
  fed_ += size;
}

std::string RunHistory::TransferDigest::HexOf(const std::string& path, std::uint64_t size) const {
  // If a transfer of 1000 bytes starts over after 400, 1400 bytes were fed, so the file is hashed
  // again.
  return fed_ == size ? digest_.Hex() : Sha256OfFile(path);
}

RunHistory::RunHistory(UploadHistory* history, WorkerChannel& channel, HistoryProtocol protocol,
                       std::string albumId)
    : history_(history), channel_(channel), protocol_(protocol), albumId_(std::move(albumId)) {}

void RunHistory::Begin(const std::string& destination) {
  // Set before the history check, so Begun() is true even without a history.
  begun_ = true;
  if (!history_ || !history_->available())
    return;
  const HistoryWrite write = history_->BeginRun({NowSeconds(), protocol_, destination, albumId_});
  runId_ = write.id;
  Report(write);
}

ReadFeed* RunHistory::StartPhoto() {
  digest_ = TransferDigest();
  return &digest_;
}

void RunHistory::PhotoSent(const std::string& imagePath, std::uint64_t size,
                           const std::string& previewPath) {
  if (!history_ || runId_ == 0)
    return;
  SentPhoto photo;
  photo.path = imagePath;
  photo.size = static_cast<std::int64_t>(size);
  photo.modifiedAt = ModifiedSeconds(imagePath);
  photo.sha256 = digest_.HexOf(imagePath, size);
  photo.thumbnailJpeg = ThumbnailOf(imagePath, previewPath);
  photo.uploadedAt = NowSeconds();
  Report(history_->RecordPhoto(runId_, photo));
}

void RunHistory::End(RunOutcome outcome, int failedCount) {
  if (!history_ || runId_ == 0)
    return;
  Report(history_->EndRun(runId_, {NowSeconds(), outcome, failedCount}));
}

void RunHistory::Report(const HistoryWrite& write) {
  // Only the last failure is remembered: A, A, B, A gives the lines A, B, A. A successful write in
  // between does not clear it.
  if (write.failure.empty() || write.failure == lastFailure_)
    return;
  lastFailure_ = write.failure;
  channel_.PostJournal(write.failure);
}

}  // namespace ostrel
