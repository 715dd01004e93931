#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/net/http_reply.h"

namespace ostrel {

class SocketRegistry;

struct HttpGetRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  bool bypassCache = true;           // ask every cache on the way for a fresh answer
  std::chrono::seconds connectLimit{60};
  std::chrono::seconds noDataLimit{60};  // no byte moving for this long is a time-out
  // The whole request ends as a time-out after this long, however the server drips its
  // reply; zero: no such limit.
  std::chrono::seconds overallLimit{0};
  std::size_t maxBodyBytes = 16u << 20;  // a longer body is a failure
  // Looked at while the request waits: true ends it as aborted by the callback.
  std::function<bool()> cancelled;
  // Every socket of the request is opened through it, so it can be cut from another thread.
  SocketRegistry* sockets = nullptr;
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

// One HTTP/1.1 GET (http or https only) with our user agent, synchronous: returns when the reply
// has been read or the client gives up.
std::variant<HttpGetReply, HttpClientFailure> HttpGet(const HttpGetRequest& request);

}  // namespace ostrel
