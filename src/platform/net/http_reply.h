#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// The status line of the last reply, from what libcurl's header callback hands over line by
// line (libcurl keeps the headers, but not the status line's reason phrase). Each status
// line starts over, so an interim reply (100 Continue) leaves nothing behind.
class HttpStatusLine {
 public:
  void AddLine(std::string_view line);
  // The whole status line, without its line end.
  const std::string& text() const { return text_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string text_;
  std::string reason_;
};

// The first Content-Type header of the last reply `handle` received; none when it had none.
std::optional<std::string> ReplyContentType(CURL* handle);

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
