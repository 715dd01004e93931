// Replies written byte for byte by a loopback peer, read by the HTTP client as libcurl hands
// them over.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "loopback_listener.h"
#include "platform/net/http_client.h"

namespace ostrel::test {
namespace {

// Answers one request with `reply` and closes the connection.
class OneReplyPeer {
 public:
  explicit OneReplyPeer(std::string reply)
      : reply_(std::move(reply)), thread_([this] { Serve(); }) {}
  ~OneReplyPeer() { thread_.join(); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(listener_.port()) + "/"; }

 private:
  void Serve() {
    pollfd waiting{listener_.fd(), POLLIN, 0};
    // Gives up after 10 s without a connection, so the join in the destructor ends even when the
    // client never connects.
    if (::poll(&waiting, 1, 10000) <= 0)
      return;
    const int fd = ::accept(listener_.fd(), nullptr, nullptr);
    std::string request;
    char buffer[4096];
    // Searches everything received so far, so a blank line split between two recv calls is still
    // found. A GET has no body, so that line ends the request.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0)
        break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    ::send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    ::close(fd);
  }

  // Members are constructed in declaration order, and Serve uses listener_ and reply_ as soon as
  // the thread starts, so thread_ stays last.
  LoopbackListener listener_;
  std::string reply_;
  std::thread thread_;
};

// In the second row the a/b of the 100 Continue must not carry over to the final reply. In the
// third the first of two types wins, its name matched in any case and the spaces around TEXT/XML
// dropped. In the fourth the missing reason reads as empty, and X-Content-Type is not taken for
// Content-Type.
TEST(HttpReplyFromTheWire, ReasonAndFirstContentTypeOfTheLastReply) {
  struct Row {
    const char* reply;
    const char* reason;
    const char* contentType;  // null: none
  } rows[] = {
      {"HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 2\r\n\r\nno",
       "Not Found", "text/html"},
      {"HTTP/1.1 100 Continue\r\nContent-Type: a/b\r\n\r\n"
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK",
       "OK", nullptr},
      {"HTTP/1.1 200 Fine Thanks\r\ncontent-type:  TEXT/XML \r\nContent-Type: x/y\r\n"
       "Content-Length: 2\r\n\r\nOK",
       "Fine Thanks", "TEXT/XML"},
      {"HTTP/1.1 200\r\nX-Content-Type: a/b\r\nContent-Length: 2\r\n\r\nOK", "", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reply);
    OneReplyPeer peer(row.reply);
    HttpGetRequest request;
    request.url = peer.Url();
    const auto result = HttpGet(request);
    const auto* reply = std::get_if<HttpGetReply>(&result);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->reason, row.reason);
    EXPECT_EQ(reply->contentType.value_or("(none)"), row.contentType ? row.contentType : "(none)");
  }
}

}  // namespace
}  // namespace ostrel::test
