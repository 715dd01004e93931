#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

// One posted message. A string travels by value and belongs to the message; an absent string
// stands for a null lParam.
struct WindowMessage {
  MessageId id;
  std::int64_t wParam = 0;
  std::uint64_t lParam = 0;
  std::optional<std::string> text;
};

}  // namespace ostrel
