/*
 * Checks the complete authorization address built from a server address, two text values and a
 * code page, comparing it with literal strings.
 */
#include "auth/auth_url.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(AuthorizationUrl, SendsTheServerPathInTheServicesCodePage) {
  struct Row {
    const char* server;
    const char* codePage;
    const char* expected;
  };
  // The same two values show the code page at work: "И" is C8 in windows-1251 but D0 98 in UTF-8.
  // A "%20" already typed stays single, while a raw space becomes "%20".
  const Row rows[] = {
      {"http://h:80/", "windows-1251", "http://h:80/ru/62/?RTU=%C8&RTP=%FF"},
      // "фото" in windows-1251; the host and the ASCII of the path stay as typed.
      {"http://h:80/фото/", "windows-1251", "http://h:80/%F4%EE%F2%EE/ru/62/?RTU=%C8&RTP=%FF"},
      {"http://h/a%20b/Ёж/", "windows-1251", "http://h/a%20b/%A8%E6/ru/62/?RTU=%C8&RTP=%FF"},
      {"http://h/с пробелом/", "windows-1251",
       "http://h/%F1%20%EF%F0%EE%E1%E5%EB%EE%EC/ru/62/"
       "?RTU=%C8&RTP=%FF"},
      {"http://h/фото/", "UTF-8", "http://h/%D1%84%D0%BE%D1%82%D0%BE/ru/62/?RTU=%D0%98&RTP=%D1%8F"},
      {"https://x.example", "windows-1251", "https://x.exampleru/62/?RTU=%C8&RTP=%FF"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(AuthorizationUrl(row.server, "И", "я", row.codePage), row.expected) << row.server;
}

}  // namespace
}  // namespace ostrel
