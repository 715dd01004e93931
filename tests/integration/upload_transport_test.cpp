/*
 * Drives FtpSession and HttpUploader directly, without a window or a queue, to pin down how they
 * fail. Each test sets up files in the sandbox and replies in the service, performs a few steps,
 * and then compares the returned result with the service's own log. Checking both sides matters: a
 * step can report failure and still have sent something, or succeed only after a hidden second
 * login.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "local_service.h"
#include "platform/net/ftp_session.h"
#include "platform/net/http_upload.h"
#include "platform/net/socket_registry.h"
#include "sandbox.h"

namespace ostrel::test {
namespace {

// The FTP session and the HTTP upload on their own, against the local service.
class UploadTransportTest : public ::testing::Test {
 protected:
  // Returns the step instead of asserting, because a fatal assertion in a helper leaves only the
  // helper; the caller's ASSERT_TRUE ends the test.
  FtpStep Connect(FtpSession& session) {
    return session.Login(
        {"127.0.0.1", service.ftpPort(), service.ftpLogin(), service.ftpPassword()}, true);
  }
  int Count(const std::string& command) const {
    int count = 0;
    for (const FtpCommand& c : service.FtpCommands())
      count += c.command == command;
    return count;
  }

  // Without QUIT, which an ended session sends at a moment of its own.
  std::vector<std::string> CommandLines() const {
    std::vector<std::string> lines;
    for (const FtpCommand& c : service.FtpCommands()) {
      if (c.command != "QUIT")
        lines.push_back(c.command + " " + c.argument);
    }
    return lines;
  }
  // Polls every 5 ms for up to 5 s, since a command can reach the log after the client has moved
  // on. The whole log is searched each time, so a line logged before the call counts too.
  bool WaitForCommand(const std::string& line) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      const auto lines = CommandLines();
      if (std::find(lines.begin(), lines.end(), line) != lines.end())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  LocalService service;
  Sandbox sandbox;
  // Sessions and uploaders hold its address, so it is a fixture member that outlives the locals of
  // a test body.
  SocketRegistry sockets;
};

TEST_F(UploadTransportTest, ARefusedStoreKeepsTheConnection) {
  FtpSession session({&sockets, nullptr, std::chrono::seconds(60)});
  ASSERT_TRUE(Connect(session).Ok());
  ASSERT_TRUE(session.MakeDirectory("run").Ok());
  ASSERT_TRUE(session.EnterDirectory("run").Ok());
  sandbox.WriteFile("a.jpg", "image bytes");
  // One refusal of each command is spent in turn: the first Store loses its STOR, the second gets
  // past STOR and fails at RNTO, and the third meets neither.
  service.Configure(R"({"ftp_refuse_next": {"STOR": 1, "RNTO": 1}})");

  const FtpStep refused = session.Store(sandbox.Path("a.jpg"), "a.jpg");
  EXPECT_EQ(refused.curlCode, 25);  // CURLE_UPLOAD_FAILED
  EXPECT_EQ(refused.lastReply.rfind("550 ", 0), 0u) << refused.lastReply;
  // With a third argument the file is sent under the second name and then renamed to the third.
  const FtpStep renameRefused = session.Store(sandbox.Path("a.jpg"), "a.tmp", "a.xml");
  EXPECT_EQ(renameRefused.curlCode, 21);  // CURLE_QUOTE_ERROR
  EXPECT_TRUE(session.Store(sandbox.Path("a.jpg"), "b.tmp", "b.xml").Ok());

  EXPECT_EQ(service.ReadFtpFile("run/b.xml"), "image bytes");
  // The session's count and the server's must both be one; a silent reconnect would raise the USER
  // count.
  EXPECT_EQ(session.Logins(), 1);
  EXPECT_EQ(Count("USER"), 1);
}

TEST_F(UploadTransportTest, AfterADroppedConnectionTheSessionNeverLogsInAgain) {
  FtpSession session({&sockets, nullptr, std::chrono::seconds(60)});
  ASSERT_TRUE(Connect(session).Ok());
  ASSERT_TRUE(session.MakeDirectory("run").Ok());
  ASSERT_TRUE(session.EnterDirectory("run").Ok());
  sandbox.WriteFile("a.jpg", "first");
  ASSERT_TRUE(session.Store(sandbox.Path("a.jpg"), "a.jpg").Ok());
  EXPECT_FALSE(session.ConnectionLost());
  // The server comes back at once, so libcurl could log in again on a new connection.
  service.StopFtp();
  service.StartFtp();

  // This store is the one that meets the dead connection; its failure is what marks the session as
  // lost.
  const FtpStep met = session.Store(sandbox.Path("a.jpg"), "b.jpg");
  EXPECT_FALSE(met.Ok());
  EXPECT_TRUE(session.ConnectionLost());
  sandbox.WriteFile("c.jpg", "third");
  // The server is up again here, so only the session's own refusal can make this store fail.
  EXPECT_FALSE(session.Store(sandbox.Path("c.jpg"), "c.jpg").Ok());
  // The local file holds "third", so an empty read means none of it arrived.
  EXPECT_EQ(service.ReadFtpFile("run/c.jpg"), "");
  // An FTP working directory belongs to its connection: after a new login, relative names would no
  // longer land in "run".
  EXPECT_EQ(session.Logins(), 1);
  EXPECT_EQ(Count("USER"), 1) << "no second login into the run directory";
  EXPECT_EQ(Count("PASS"), 1);
}

TEST_F(UploadTransportTest, ALineBreakInALoginOrANameSendsNoCommandAtAll) {
  // CR LF ends an FTP command, so a name passed on unchanged would turn one MKD into two lines,
  // the second starting with DELE.
  const std::string injected = "\r\nDELE x";
  const FtpAccount good{"127.0.0.1", service.ftpPort(), service.ftpLogin(), service.ftpPassword()};
  struct Row {
    const char* what;
    FtpAccount account;
    std::function<FtpStep(FtpSession&)> step;  // none: the login is the step
  };
  const Row rows[] = {
      {"login", {good.host, good.port, good.user + injected, good.password}, nullptr},
      {"password", {good.host, good.port, good.user, good.password + injected}, nullptr},
      {"album directory made", good,
       [&](FtpSession& s) { return s.MakeDirectory("1213012345_5" + injected + ".7"); }},
      {"album directory entered", good,
       [&](FtpSession& s) { return s.EnterDirectory("1213012345_5" + injected + ".7"); }},
      {"stored name", good,
       [&](FtpSession& s) { return s.Store(sandbox.Path("a.jpg"), "a" + injected); }},
      {"renamed name", good,
       [&](FtpSession& s) { return s.Store(sandbox.Path("a.jpg"), "a.tmp", "a" + injected); }},
  };
  // The file has to exist, or the two store rows would fail for a missing source and prove nothing
  // about the names.
  sandbox.WriteFile("a.jpg", "image bytes");
  for (const Row& row : rows) {
    // A fresh session per row keeps one row's failure from affecting the next.
    FtpSession session({&sockets, nullptr, std::chrono::seconds(60)});
    if (row.step) {
      ASSERT_TRUE(session.Login(row.account, true).Ok()) << row.what;
    }
    // Taken after the login, so that the login's own commands are not counted against the step;
    // the log also keeps growing from row to row.
    const std::vector<std::string> before = CommandLines();
    const FtpStep step = row.step ? row.step(session) : session.Login(row.account, true);
    EXPECT_FALSE(step.Ok()) << row.what;
    std::vector<std::string> expected = before;
    // Rows without a step have no login to send a marker on. For them the log must not grow at
    // all, not even by USER.
    if (row.step) {
      // The server logs a connection's commands in order: once the marker is there, so is
      // anything sent before it.
      session.MakeDirectory("marker");
      ASSERT_TRUE(WaitForCommand("MKD marker")) << row.what;
      expected.push_back("MKD marker");
    }
    EXPECT_EQ(CommandLines(), expected) << row.what;
  }
}

TEST_F(UploadTransportTest, MultipartFileNamesCannotBreakThePartHeader) {
  sandbox.WriteFile("image.jpg", "\xFF\xD8\xFF\xE0 image");
  sandbox.WriteFile("descriptor.xml", "<?xml version=\"1.0\" ?><A/>");
  HttpUploader uploader({&sockets, nullptr, std::chrono::seconds(60)});
  HttpUploadRequest request;
  request.url = service.UploadUrl();
  // A header name with a colon and no value tells libcurl to leave that header out.
  request.headers = {"Authorization: " + service.httpAuthorization(), "Expect:"};
  // The third field is the name sent to the server, independent of the file read from disk in the
  // second.
  request.parts = {
      {"IMAGE", sandbox.Path("image.jpg"), "C:\\a\"b\r\nContent-Type: evil\r\n\xD4.jpg",
       "image/jpeg"},
      {"DESCRIPTOR", sandbox.Path("descriptor.xml"), "/tmp/pic1.tmp", "text/xml"},
  };
  const HttpReply reply = uploader.Post(request);
  ASSERT_EQ(reply.curlCode, 0);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.reason, "OK");
  EXPECT_EQ(reply.contentType, "text/plain");
  EXPECT_EQ(reply.body, "OK");

  const auto uploads = service.HttpUploads();
  ASSERT_EQ(uploads.size(), 1u);
  ASSERT_EQ(uploads[0].parts.size(), 2u);
  // The quote becomes %22, CR %0D and LF %0A, while the backslash and the byte D4 pass unchanged.
  // The would-be Content-Type line stays inside the file name, and the part keeps its declared
  // type.
  EXPECT_EQ(uploads[0].parts[0].filename, "C:\\a%22b%0D%0AContent-Type: evil%0D%0A\xD4.jpg");
  EXPECT_EQ(uploads[0].parts[0].type, "image/jpeg");
  EXPECT_EQ(uploads[0].parts[0].body, "\xFF\xD8\xFF\xE0 image");
  EXPECT_EQ(uploads[0].parts[1].name, "DESCRIPTOR");
  EXPECT_EQ(uploads[0].parts[1].type, "text/xml");
}

TEST_F(UploadTransportTest, AReplyLongerThanTheLimitIsAFailureNotAMemoryBlowUp) {
  sandbox.WriteFile("image.jpg", "image");
  service.Configure(R"({"upload_replies": [{"body": "OK and then a long story"}]})");
  // The last value caps the reply body at 8 bytes; the configured reply has 24.
  HttpUploader uploader({&sockets, nullptr, std::chrono::seconds(60), 8});
  HttpUploadRequest request;
  request.url = service.UploadUrl();
  request.headers = {"Authorization: " + service.httpAuthorization()};
  request.parts = {{"IMAGE", sandbox.Path("image.jpg"), "image.jpg", "image/jpeg"}};
  const HttpReply reply = uploader.Post(request);
  EXPECT_EQ(reply.curlCode, 63);  // CURLE_FILESIZE_EXCEEDED
  EXPECT_LE(reply.body.size(), 8u);
  // An over-long reply is a failure of its own and must not look like a stopped upload.
  EXPECT_FALSE(reply.stopped);
}

}  // namespace
}  // namespace ostrel::test
