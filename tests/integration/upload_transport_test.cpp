#include <gtest/gtest.h>

#include <chrono>
#include <string>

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

  LocalService service;
  Sandbox sandbox;
  SocketRegistry sockets;
};

TEST_F(UploadTransportTest, ARefusedStoreKeepsTheConnection) {
  FtpSession session({&sockets, nullptr, std::chrono::seconds(60)});
  ASSERT_TRUE(Connect(session).Ok());
  ASSERT_TRUE(session.MakeDirectory("run").Ok());
  ASSERT_TRUE(session.EnterDirectory("run").Ok());
  sandbox.WriteFile("a.jpg", "image bytes");
  service.Configure(R"({"ftp_refuse_next": {"STOR": 1, "RNTO": 1}})");

  const FtpStep refused = session.Store(sandbox.Path("a.jpg"), "a.jpg");
  EXPECT_EQ(refused.curlCode, 25);  // CURLE_UPLOAD_FAILED
  EXPECT_EQ(refused.lastReply.rfind("550 ", 0), 0u) << refused.lastReply;
  const FtpStep renameRefused = session.Store(sandbox.Path("a.jpg"), "a.tmp", "a.xml");
  EXPECT_EQ(renameRefused.curlCode, 21);  // CURLE_QUOTE_ERROR
  EXPECT_TRUE(session.Store(sandbox.Path("a.jpg"), "b.tmp", "b.xml").Ok());

  EXPECT_EQ(service.ReadFtpFile("run/b.xml"), "image bytes");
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

  const FtpStep met = session.Store(sandbox.Path("a.jpg"), "b.jpg");
  EXPECT_FALSE(met.Ok());
  EXPECT_TRUE(session.ConnectionLost());
  sandbox.WriteFile("c.jpg", "third");
  EXPECT_FALSE(session.Store(sandbox.Path("c.jpg"), "c.jpg").Ok());
  EXPECT_EQ(service.ReadFtpFile("run/c.jpg"), "");
  EXPECT_EQ(session.Logins(), 1);
  EXPECT_EQ(Count("USER"), 1) << "no second login into the run directory";
  EXPECT_EQ(Count("PASS"), 1);
}

TEST_F(UploadTransportTest, MultipartFileNamesCannotBreakThePartHeader) {
  sandbox.WriteFile("image.jpg", "\xFF\xD8\xFF\xE0 image");
  sandbox.WriteFile("descriptor.xml", "<?xml version=\"1.0\" ?><A/>");
  HttpUploader uploader({&sockets, nullptr, std::chrono::seconds(60)});
  HttpUploadRequest request;
  request.url = service.UploadUrl();
  request.headers = {"Authorization: " + service.httpAuthorization(), "Expect:"};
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
  EXPECT_EQ(uploads[0].parts[0].filename, "C:\\a%22b%0D%0AContent-Type: evil%0D%0A\xD4.jpg");
  EXPECT_EQ(uploads[0].parts[0].type, "image/jpeg");
  EXPECT_EQ(uploads[0].parts[0].body, "\xFF\xD8\xFF\xE0 image");
  EXPECT_EQ(uploads[0].parts[1].name, "DESCRIPTOR");
  EXPECT_EQ(uploads[0].parts[1].type, "text/xml");
}

TEST_F(UploadTransportTest, AReplyLongerThanTheLimitIsAFailureNotAMemoryBlowUp) {
  sandbox.WriteFile("image.jpg", "image");
  service.Configure(R"({"upload_replies": [{"body": "OK and then a long story"}]})");
  HttpUploader uploader({&sockets, nullptr, std::chrono::seconds(60), 8});
  HttpUploadRequest request;
  request.url = service.UploadUrl();
  request.headers = {"Authorization: " + service.httpAuthorization()};
  request.parts = {{"IMAGE", sandbox.Path("image.jpg"), "image.jpg", "image/jpeg"}};
  const HttpReply reply = uploader.Post(request);
  EXPECT_EQ(reply.curlCode, 63);  // CURLE_FILESIZE_EXCEEDED
  EXPECT_LE(reply.body.size(), 8u);
  EXPECT_FALSE(reply.stopped);
}

}  // namespace
}  // namespace ostrel::test
