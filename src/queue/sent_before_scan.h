#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace ostrel {

class MessageQueue;
class UploadHistory;

// A queue entry restored at start, to be looked up in the upload history.
struct RestoredImage {
  std::string entryName;
  std::string imagePath;
  std::uint64_t size = 0;
};

// Looks the restored images up in the upload history on a thread of its own: an image whose
// size was sent before is hashed (its only read outside the preview decoder, kept off the UI
// thread), and each one found sent before is posted as a SentBeforeMessage. Stops between
// images and joins when it goes.
class SentBeforeScan {
 public:
  // Throws std::system_error when the thread cannot start.
  SentBeforeScan(UploadHistory& history, MessageQueue& messages, std::vector<RestoredImage> images);
  ~SentBeforeScan();
  SentBeforeScan(const SentBeforeScan&) = delete;
  SentBeforeScan& operator=(const SentBeforeScan&) = delete;

 private:
  void Run();

  UploadHistory& history_;
  MessageQueue& messages_;
  std::vector<RestoredImage> images_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace ostrel
