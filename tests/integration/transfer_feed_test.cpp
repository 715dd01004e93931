// The transfers hand the image's bytes to a feed as they read them, so the history's hash
// costs no second pass over the file.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "history_support.h"
#include "local_service.h"
#include "platform/files/sha256_digest.h"
#include "platform/net/ftp_session.h"
#include "platform/net/http_upload.h"
#include "platform/net/socket_registry.h"
#include "sandbox.h"

namespace ostrel::test {
namespace {

// The SHA-256 of what was fed, and how many bytes that was.
class CountingDigest final : public ReadFeed {
 public:
  // The count is kept beside the digest so that a failure also tells how many bytes were missed or
  // fed twice.
  void Feed(const void* bytes, std::size_t size) override {
    digest.Feed(bytes, size);
    fed += size;
  }
  Sha256Digest digest;
  std::size_t fed = 0;
};

class TransferFeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes(300 * 1024 + 17, '\0');  // many pieces, the last one short
    for (char& byte : bytes)
      byte = static_cast<char>(random());
    sandbox.WriteFile("image.jpg", bytes);
    sandbox.WriteFile("descriptor.xml", "<descriptor/>");
    size = bytes.size();
  }

  LocalService service;
  Sandbox sandbox;
  SocketRegistry sockets;
  std::size_t size = 0;
};

TEST_F(TransferFeedTest, AnFtpStoreFeedsEveryByteItSendsOnce) {
  FtpSession session({&sockets, nullptr, std::chrono::seconds(60)});
  ASSERT_TRUE(
      session
          .Login({"127.0.0.1", service.ftpPort(), service.ftpLogin(), service.ftpPassword()}, true)
          .Ok());
  CountingDigest feed;
  ASSERT_TRUE(session.Store(sandbox.Path("image.jpg"), "a.jpg", std::nullopt, &feed).Ok());
  // This store has no feed, so the totals below must still be those of the image alone.
  ASSERT_TRUE(session.Store(sandbox.Path("descriptor.xml"), "a.tmp", "a.xml").Ok());
  EXPECT_EQ(feed.fed, size);
  EXPECT_EQ(feed.digest.Hex(), Sha256sumOf(sandbox.Path("image.jpg")));
  // Checks the server's side as well: the bytes were not only fed but arrived.
  EXPECT_EQ(service.ReadFtpFile("a.jpg").size(), size);
}

TEST_F(TransferFeedTest, AnHttpPostFeedsTheImagePartOnlyAndEveryByteOfItOnce) {
  HttpUploader uploader({&sockets, nullptr, std::chrono::seconds(60)});
  CountingDigest feed;
  HttpUploadRequest request;
  request.url = service.UploadUrl();
  // An Expect header without a value makes libcurl leave that header out, so the upload does not
  // wait for a "100 Continue".
  request.headers = {"Authorization: " + service.httpAuthorization(), "Expect:"};
  // Only the image part carries the feed. If the 13 bytes of the descriptor were fed too, the
  // count would be 307230 instead of 307217.
  request.parts = {{"IMAGE", sandbox.Path("image.jpg"), "image.jpg", "image/jpeg", &feed},
                   {"DESCRIPTOR", sandbox.Path("descriptor.xml"), "d.xml", "text/xml", nullptr}};
  const HttpReply reply = uploader.Post(request);
  // The status means something only when the transfer itself went through, hence the ASSERT first.
  ASSERT_EQ(reply.curlCode, 0);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(feed.fed, size);
  EXPECT_EQ(feed.digest.Hex(), Sha256sumOf(sandbox.Path("image.jpg")));
}

}  // namespace
}  // namespace ostrel::test
