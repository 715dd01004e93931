/*
 * Checks restored images against the upload history on a background thread, narrowing by size
 * before hashing and reporting matches through the message queue. The history and the queue are
 * held by reference and must outlive the scan.
 */
#include "queue/sent_before_scan.h"

#include "history/upload_history.h"
#include "loop/message_queue.h"
#include "platform/files/sha256_digest.h"

namespace ostrel {

SentBeforeScan::SentBeforeScan(UploadHistory& history, MessageQueue& messages,
                               std::vector<RestoredImage> images)
    : history_(history), messages_(messages), images_(std::move(images)) {
  // Started last, once the members Run reads are set.
  thread_ = std::thread([this] { Run(); });
}

SentBeforeScan::~SentBeforeScan() {
  // Set before the join, so the wait lasts for the current image at most and not for the whole
  // list.
  stop_ = true;
  thread_.join();
}

void SentBeforeScan::Run() {
  // Nothing may leave the thread.
  try {
    for (const RestoredImage& image : images_) {
      if (stop_)
        return;
      const auto size = static_cast<std::int64_t>(image.size);
      if (!history_.AnySentOfSize(size))
        continue;
      const std::string sha256 = Sha256OfFile(image.imagePath);
      // Without a hash there is nothing to look up, so the image is passed over and the scan goes
      // on.
      if (sha256.empty())
        continue;
      if (const auto earlier = history_.FindEarlierSend(size, sha256))
        messages_.Post(SentBeforeMessage{image.entryName, earlier->uploadedAt});
    }
  } catch (...) {
  }
}

}  // namespace ostrel
