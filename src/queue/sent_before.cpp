// The upload history's part in adding: the mark on the card of a photo sent before, and the
// report at the end of a folder's adding.
#include "history/upload_history.h"
#include "loop/page.h"
#include "loop/page_call.h"
#include "platform/text/local_time.h"
#include "queue/queue_controller.h"
#include "queue/sent_before_scan.h"

namespace ostrel {

namespace {

std::string DateText(std::int64_t uploadedAt) {
  return FormatLocalTime(uploadedAt, "%d.%m.%Y");
}

}  // namespace

// The tally exists only while a folder is being added, so an image added without one can still get
// its mark but is counted in no report.
void QueueController::NoteAdded(const std::string& entryName, std::uint64_t size,
                                const std::string& sha256) {
  if (tally_)
    ++tally_->added;
  UploadHistory* history = services_.history();
  const auto bytes = static_cast<std::int64_t>(size);
  // The size test comes before the hash lookup, so FindEarlierSend runs only for a size that has
  // been sent; an empty hash ends the check without a mark.
  if (!history || sha256.empty() || !history->AnySentOfSize(bytes))
    return;
  if (const auto earlier = history->FindEarlierSend(bytes, sha256)) {
    PageCall(services_.page(), MarkSentBeforeCall(entryName, DateText(earlier->uploadedAt)));
    if (tally_)
      ++tally_->sentBefore;
  }
}

void QueueController::NoteRefused(PreviewFailure failure) {
  if (!tally_)
    return;
  // Any other kind of failure leaves the tally as it is.
  if (failure == PreviewFailure::kNotJpeg)
    ++tally_->notJpeg;
  if (failure == PreviewFailure::kDamaged)
    ++tally_->damaged;
}

void QueueController::ReportAdded(const AddTally& tally) {
  PageCall(services_.page(),
           ShowAddReportCall(tally.added, tally.notJpeg, tally.damaged, tally.sentBefore));
}

void QueueController::ScanRestoredForSentBefore(std::vector<RestoredImage> images) {
  UploadHistory* history = services_.history();
  if (!history || images.empty())
    return;
  // Resetting first stops and joins the previous scan. Assignment alone would build the new scan
  // before destroying the old one, and two threads would run at once.
  sentBeforeScan_.reset();
  sentBeforeScan_ =
      std::make_unique<SentBeforeScan>(*history, services_.messages(), std::move(images));
}

// Receives what the scan thread posted, so that thread never touches the page itself.
int QueueController::OnSentBefore(const SentBeforeMessage& message) {
  PageCall(services_.page(), MarkSentBeforeCall(message.entryName, DateText(message.uploadedAt)));
  return 0;
}

}  // namespace ostrel
