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
  WM_IMAGE_STATE = 0x46A,
  WM_AUTH_FINISHED = 0x46B,
  WM_RETRY_DUE = 0x46C,
  WM_SENT_BEFORE = 0x470,
};

// What each message carries. A text travels by value and belongs to the message; an absent
// text is a message that names nothing, and its handler ignores it.
struct JournalTextMessage {
  static constexpr MessageId kId = WM_JOURNAL_TEXT;
  std::optional<std::string> text;
  std::string kind;  // "error" for a failure's line; empty: the page shows it plain
};

// The worker's last post: what the run came to.
struct UploadFinishedMessage {
  static constexpr MessageId kId = WM_UPLOAD_FINISHED;
  std::int64_t uploadedImages = 0;
  std::uint64_t runId = 0;
  std::int64_t failedImages = 0;
  bool stopped = false;  // a stop ended it
  // The failure kind's id ("no-connection" ...) of the failure that ended the run, else of
  // its last failure; empty when nothing failed.
  std::string failureKind;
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

// Where one entry of a run stands: being sent (with its own percent), failed, or sent.
struct ImageStateMessage {
  static constexpr MessageId kId = WM_IMAGE_STATE;
  enum class State { kSending, kFailed, kDone };
  std::string entryName;
  State state = State::kSending;
  int percent = 0;
  std::string reason;   // kFailed: a few plain words for the card
  std::string details;  // kFailed: the journal's text of the failure
};

// The authorization request `requestId` has its answer.
struct AuthFinishedMessage {
  static constexpr MessageId kId = WM_AUTH_FINISHED;
  std::uint64_t requestId = 0;
};

// The wait before the automatic retry `attempt` is over.
struct RetryDueMessage {
  static constexpr MessageId kId = WM_RETRY_DUE;
  int attempt = 0;
};

// A restored entry's image was found in the upload history: sent before, at `uploadedAt`.
struct SentBeforeMessage {
  static constexpr MessageId kId = WM_SENT_BEFORE;
  std::string entryName;
  std::int64_t uploadedAt = 0;
};

// One posted message.
struct WindowMessage {
  std::variant<JournalTextMessage, UploadFinishedMessage, BlockImageMessage, RemoveImageMessage,
               UploadProgressMessage, StartupLoadMessage, ImageStateMessage, AuthFinishedMessage,
               RetryDueMessage, SentBeforeMessage>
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
