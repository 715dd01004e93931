#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// What libcurl's header callback hands over, line by line: the reason phrase of the status
// line and the first Content-Type header. Each status line starts over, so an interim reply
// (100 Continue) leaves nothing behind.
class HttpReplyHead {
 public:
  void AddLine(std::string_view line);
  const std::string& reason() const { return reason_; }
  const std::optional<std::string>& contentType() const { return contentType_; }
  // The whole status line of the last reply, without its line end.
  const std::string& statusLine() const { return statusLine_; }

 private:
  std::string statusLine_;
  std::string reason_;
  std::optional<std::string> contentType_;
};

// The charset parameter of a Content-Type value, without quotes; none when it has none.
std::optional<std::string> ContentTypeCharset(std::string_view contentType);

// True when a Content-Type names a text type ("text/…", in any case).
bool IsTextReply(const std::optional<std::string>& contentType);

// Reply bytes (a body, a reason phrase) as UTF-8. Services often label their windows-1251
// text with a framework's default charset, so a declared charset is believed only when it is
// UTF-8 and the bytes are valid UTF-8; otherwise they are read in the service's code page.
std::string DecodeReplyText(const std::optional<std::string>& contentType, std::string_view bytes,
                            const std::string& codePage);

}  // namespace ostrel
