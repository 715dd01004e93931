#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace ostrel {

// Window messages of the main window. The values are those the worker and the window have
// always used (WM_USER + 100 ...), so journal and test texts can name them.
enum MessageId : unsigned {
  WM_JOURNAL_TEXT = 0x464,
  WM_UPLOAD_FINISHED = 0x465,
  WM_BLOCK_IMAGE = 0x466,
  WM_REMOVE_IMAGE = 0x467,
  WM_UPLOAD_PROGRESS = 0x468,
  WM_STARTUP_LOAD = 0x469,
};

// What each message carries. A text travels by value and belongs to the message; an absent
// text is a message that names nothing, and its handler ignores it.
struct JournalTextMessage {
  static constexpr MessageId kId = WM_JOURNAL_TEXT;
  std::optional<std::string> text;
};

// The worker's last post.
struct UploadFinishedMessage {
  static constexpr MessageId kId = WM_UPLOAD_FINISHED;
  std::int64_t uploadedImages = 0;
  std::uint64_t runId = 0;
};

// The card of the entry being uploaded is disabled, and enabled again when it stays queued.
struct BlockImageMessage {
  static constexpr MessageId kId = WM_BLOCK_IMAGE;
  bool enable = false;
  std::optional<std::string> entryName;
};

// After an upload: the entry's card goes from the page, the image's path from the list.
struct RemoveImageMessage {
  static constexpr MessageId kId = WM_REMOVE_IMAGE;
  enum class Named { kEntry, kImagePath };
  Named named = Named::kEntry;
  std::optional<std::string> name;
};

struct UploadProgressMessage {
  static constexpr MessageId kId = WM_UPLOAD_PROGRESS;
  std::int32_t images = 0;
  std::uint64_t bytes = 0;
};

struct StartupLoadMessage {
  static constexpr MessageId kId = WM_STARTUP_LOAD;
};

// One posted message.
struct WindowMessage {
  std::variant<JournalTextMessage, UploadFinishedMessage, BlockImageMessage, RemoveImageMessage,
               UploadProgressMessage, StartupLoadMessage>
      payload;

  template <typename Payload>
  requires(!std::is_same_v<std::decay_t<Payload>, WindowMessage>) WindowMessage(Payload message)
      : payload(std::move(message)) {}

  MessageId id() const {
    return std::visit([](const auto& message) { return message.kId; }, payload);
  }
  // The payload when it is of that kind, else null.
  template <typename Payload>
  const Payload* as() const {
    return std::get_if<Payload>(&payload);
  }
};

}  // namespace ostrel
