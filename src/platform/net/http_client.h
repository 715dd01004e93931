#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel {

// What libcurl's header callback hands over, line by line: the reason phrase of the status
// line and the first Content-Type header. Each status line starts over, so an interim reply
// (100 Continue) leaves nothing behind.
class HttpReplyHead {
 public:
  void AddLine(std::string_view line);
  const std::string& reason() const { return reason_; }
  const std::optional<std::string>& contentType() const { return contentType_; }

 private:
  std::string reason_;
  std::optional<std::string> contentType_;
};

// The charset parameter of a Content-Type value, without quotes; none when it has none.
std::optional<std::string> ContentTypeCharset(std::string_view contentType);

struct HttpGetRequest {
  std::string url;
  std::string userAgent;
  std::vector<std::string> headers;  // "Name: value"
  bool bypassCache = true;           // ask every cache on the way for a fresh answer
  std::chrono::seconds connectLimit{60};
  std::chrono::seconds noDataLimit{60};  // no byte moving for this long is a time-out
  std::size_t maxBodyBytes = 16u << 20;  // a longer body is a failure
};

struct HttpGetReply {
  long status = 0;
  std::string reason;
  std::optional<std::string> contentType;
  std::string body;  // bytes as received
};

// Why no reply came whole: the libcurl result, the internet error number for it
// (12000 range) and a message.
struct HttpClientFailure {
  int clientError = 0;
  int systemError = 0;
  std::string message;
};

// One HTTP/1.1 GET (http or https only), synchronous: returns when the reply has been read
// or the client gives up.
std::variant<HttpGetReply, HttpClientFailure> HttpGet(const HttpGetRequest& request);

}  // namespace ostrel
