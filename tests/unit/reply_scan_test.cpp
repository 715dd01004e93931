/*
 * Checks the helpers that pull values out of an authorization reply by plain text search, without
 * parsing XML. Attributes, element text and error text are each cut from a raw body, and a filled
 * UploadTarget is then judged complete or not. A failed search yields an empty string, the same as
 * a value that is present but empty.
 */
#include "auth/reply_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel {
namespace {

TEST(ReplyScanTest, AttributeSearchRunsOnAsPlainText) {
  struct Row {
    const char* body;
    const char* element;
    const char* name;
    const char* value;
  } rows[] = {
      {R"(<FTP host="h" port="21"/>)", "<FTP", "port", "21"},
      {R"(<FTP host="h"/><HTTP port="80"/>)", "<FTP", "port", "80"},  // past the element
      {R"(<FTP xhost="x" host="h"/>)", "<FTP", "host", "x"},          // a longer name ending in it
      {R"(<FTP host='h'/>)", "<FTP", "host", ""},
      {R"(<FTP host = "h"/>)", "<FTP", "host", ""},
      {R"(<FTP host="h)", "<FTP", "host", ""},  // no closing quote
      {R"(<ftp host="h"/>)", "<FTP", "host", ""},
      {R"(host="h" <FTP/>)", "<FTP", "host", ""},  // only after the marker
      {R"(<FTP login="a&amp;b"/>)", "<FTP", "login", "a&amp;b"},
      {R"(<FTP host=""/>)", "<FTP", "host", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ExtractAttribute(row.body, row.element, row.name), row.value) << row.body;
  }
}

TEST(ReplyScanTest, ElementTextAndErrorText) {
  // The first pair of markers wins and the text between them is kept untrimmed.
  EXPECT_EQ(ExtractElementText("<UID> 7\r\n</UID><UID>8</UID>", "<UID>", "</UID>"), " 7\r\n");
  EXPECT_EQ(ExtractElementText("<UID>7", "<UID>", "</UID>"), "");
  EXPECT_EQ(ExtractElementText("</UID><UID>7", "<UID>", "</UID>"), "");
  EXPECT_EQ(ReadErrorText("<ERROR code=\"3\">Нет <b>доступа</ERROR>"), "Нет <b>доступа");
  EXPECT_EQ(ReadErrorText("<ERROR>Нет доступа</ERROR>"), "Нет доступа");
  // With no bracket ending the opening tag before the closing one, the text starts right after the
  // element name.
  EXPECT_EQ(ReadErrorText("<ERROR code=\"3\"</ERROR>"), " code=\"3\"");
}

TEST(ReplyScanTest, SuccessNeedsUserAlbumFtpHostAndSomeHttpAddress) {
  UploadTarget target{"1", "2", "h", "", "", "", "http://:/p", "Basic Og=="};
  EXPECT_TRUE(TargetComplete(target, TargetUse::kAuthorization));
  // Each pass blanks one field of a fresh copy, so a refusal can only come from that field.
  for (std::string UploadTarget::*field :
       {&UploadTarget::uid, &UploadTarget::aid, &UploadTarget::ftpHost}) {
    UploadTarget missing = target;
    missing.*field = "";
    EXPECT_FALSE(TargetComplete(missing, TargetUse::kAuthorization));
  }
  // A bare prefix with no path counts as no HTTP address, while the same prefix followed by /p was
  // enough above.
  target.httpUrl = "http://:";
  EXPECT_FALSE(TargetComplete(target, TargetUse::kAuthorization));
}

}  // namespace
}  // namespace ostrel
