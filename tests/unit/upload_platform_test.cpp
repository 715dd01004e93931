#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/image/content_sniffer.h"
#include "platform/net/http_upload.h"
#include "platform/net/socket_registry.h"
#include "sandbox.h"

namespace ostrel::test {
namespace {

TEST(PieceReader, HandsAtMostOnePieceAndNothingAfterAStop) {
  Sandbox sandbox;
  sandbox.WriteFile("big", std::string(5000, 'x'));
  FILE* file = std::fopen(sandbox.Path("big").c_str(), "rb");
  ASSERT_TRUE(file);
  bool stop = false;
  const std::function<bool()> stopRequested = [&] { return stop; };
  PieceReader reader(file, stopRequested);
  char buffer[65536];
  EXPECT_EQ(reader.Read(buffer, sizeof buffer), PieceReader::kPieceBytes);
  EXPECT_EQ(reader.Read(buffer, 10), 10u);
  stop = true;
  EXPECT_EQ(reader.Read(buffer, sizeof buffer), PieceReader::kAbort);
  EXPECT_EQ(reader.error(), 0) << "a stop is no read error";
  std::fclose(file);
}

TEST(SocketRegistry, ACutShutsTheRunsSocketsAndRefusesNewOnes) {
  SocketRegistry registry;
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const int own = registry.Open(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(own, 0);
  registry.AddAccepted(pair[0]);
  registry.CutAll();
  char byte;
  EXPECT_EQ(::recv(pair[0], &byte, 1, 0), 0) << "the accepted socket was shut down";
  EXPECT_LT(registry.Open(AF_INET, SOCK_STREAM, 0), 0);
  EXPECT_EQ(registry.Close(own), 0);
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(SocketRegistry, AForgottenAcceptedSocketIsLeftAlone) {
  SocketRegistry registry;
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  registry.AddAccepted(pair[0]);
  registry.ForgetAccepted();
  registry.CutAll();
  ASSERT_EQ(::send(pair[1], "x", 1, 0), 1);
  char byte;
  EXPECT_EQ(::recv(pair[0], &byte, 1, 0), 1);
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(ContentSniffer, NamesJpegXmlAndUnknownBytes) {
  ContentSniffer sniffer;
  EXPECT_EQ(sniffer.TypeOfBytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01"),
            "image/jpeg");
  EXPECT_EQ(sniffer.TypeOfBytes("<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n<A/>"),
            "text/xml");
  EXPECT_EQ(sniffer.TypeOfBytes(""), "application/octet-stream");
  EXPECT_EQ(sniffer.TypeOfFile("/nonexistent/file"), "application/octet-stream");
}

}  // namespace
}  // namespace ostrel::test
