/*
 * Tests the parts of the HTTP client that work on reply text without a connection: collecting the
 * status line from header lines, finding the charset in a content type, and decoding a body.
 * Decoding joins the last two, since the declared charset is weighed against the code page the
 * caller names.
 */
#include "platform/net/http_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

// The Content-Type half of these replies is read by libcurl: see HttpReplyFromTheWire.
TEST(HttpReplyHeadTest, ReasonOfTheLastReply) {
  struct Row {
    std::vector<const char*> lines;
    const char* reason;
    const char* statusLine;
  } rows[] = {
      {{"HTTP/1.1 404 Not Found\r\n", "Content-Type: text/html\r\n", "\r\n"},
       "Not Found",
       "HTTP/1.1 404 Not Found"},
      {{"HTTP/1.1 100 Continue\r\n", "Content-Type: a/b\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
        "\r\n"},
       "OK",
       "HTTP/1.1 200 OK"},
      {{"HTTP/1.1 200 Fine Thanks\r\n", "content-type:  TEXT/XML \r\n", "Content-Type: x/y\r\n"},
       "Fine Thanks",
       "HTTP/1.1 200 Fine Thanks"},
      {{"HTTP/1.1 200\r\n", "X-Content-Type: a/b\r\n"}, "", "HTTP/1.1 200"},
  };
  for (const Row& row : rows) {
    HttpStatusLine head;
    // Lines are fed one by one as they would arrive, line ends included. A new status line
    // replaces the one before, so after 100 Continue the reason is that of the 200 reply; a status
    // line without a reason gives an empty one.
    for (const char* line : row.lines)
      head.AddLine(line);
    SCOPED_TRACE(row.lines.front());
    EXPECT_EQ(head.reason(), row.reason);
    EXPECT_EQ(head.text(), row.statusLine);
  }
}

TEST(HttpReplyHeadTest, CharsetOfAContentType) {
  struct Row {
    const char* contentType;
    const char* charset;  // null: none
  } rows[] = {{"text/xml", nullptr},
              {"text/xml; charset=utf-8", "utf-8"},
              {"text/html;CHARSET=\"KOI8-R\"; x=y", "KOI8-R"},
              {"text/plain; format=flowed; charset=windows-1251", "windows-1251"},
              {"text/plain; charset=", nullptr}};
  for (const Row& row : rows) {
    // An absent charset and an empty one both count as none; the placeholder lets the two sides be
    // compared as text.
    EXPECT_EQ(ContentTypeCharset(row.contentType).value_or("(none)"),
              row.charset ? row.charset : "(none)")
        << row.contentType;
  }
}

TEST(HttpReplyText, OnlyAValidUtf8DeclarationOverridesTheServicesCodePage) {
  const std::string cp1251 = "\xCD\xE5\xE2\xE5\xF0\xED\xFB\xE9";  // "Неверный"
  struct Row {
    const char* contentType;  // null: none
    std::string bytes;
    const char* text;
  } rows[] = {
      {"text/xml", cp1251, "Неверный"},
      {"text/xml; charset=ISO-8859-1", cp1251, "Неверный"},  // a framework's default label
      {"text/xml; charset=koi8-r", cp1251, "Неверный"},
      {"text/xml; charset=utf-8", cp1251, "Неверный"},  // not valid UTF-8
      {"text/xml; charset=\"UTF-8\"", "Верный", "Верный"},
      {"text/xml", "Верный", "Р’РµСЂРЅС‹Р№"},  // undeclared: the code page decides
      {nullptr, cp1251, "Неверный"},
  };
  for (const Row& row : rows) {
    const auto type = row.contentType ? std::optional<std::string>(row.contentType) : std::nullopt;
    // UTF-8 is used only if it is declared and the bytes are valid UTF-8; otherwise the code page
    // passed here wins over whatever the header says. That is why undeclared UTF-8 comes out as
    // twelve wrong letters, two for each real one.
    EXPECT_EQ(DecodeReplyText(type, row.bytes, "windows-1251"), row.text)
        << (row.contentType ? row.contentType : "(none)");
  }
  // The type is matched without regard to case, XML under application/ does not count as text, and
  // neither does a reply with no type.
  EXPECT_TRUE(IsTextReply(std::string("TEXT/plain")));
  EXPECT_FALSE(IsTextReply(std::string("application/xml")));
  EXPECT_FALSE(IsTextReply(std::nullopt));
}

}  // namespace
}  // namespace ostrel
