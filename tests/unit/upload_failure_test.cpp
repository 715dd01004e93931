/*
 * Pins the journal texts and error numbers that failed uploads produce. An UploadOutcome is built
 * for one kind of failure and JournalText turns it into a single line. RejectionText judges an
 * HTTP reply by status and body, and its empty result means that the entry was accepted. The
 * remaining tests cover FTP names and the mapping from curl codes to internet error numbers.
 */
#include <gtest/gtest.h>

#include "platform/files/file_error.h"
#include "platform/files/system_error.h"
#include "platform/net/internet_error.h"
#include "upload/ftp_transport.h"
#include "upload/http_transport.h"
#include "upload/upload_outcome.h"

namespace ostrel::test {
namespace {

TEST(UploadFailureText, SystemFailuresCarryTheTextAndTheServersReply) {
  struct Case {
    int number;
    const char* reply;
    std::string expected;
  };
  // The server's reply is added only to internet errors: 3 drops it and 12003 appends it. An empty
  // reply leaves no trailing separator, a CR LF inside one becomes a single space, and number 0
  // gives no text at all.
  const Case cases[] = {
      {0, "", ""},
      {3, "ignored outside the internet range", "Системная ошибка: 3; " + SystemErrorText(3)},
      {12003, "550 File exists.",
       "Системная ошибка: 12003; " + SystemErrorText(12003) + "; 550 File exists."},
      {12029, "", "Системная ошибка: 12029; " + SystemErrorText(12029)},
      {12003, "550 two\r\nlines",
       "Системная ошибка: 12003; " + SystemErrorText(12003) + "; 550 two lines"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JournalText(UploadOutcome::System(c.number, c.reply)), c.expected) << c.number;
  }
}

TEST(UploadFailureText, HttpUploadFailuresPutEveryLineBreakOnOneLine) {
  EXPECT_EQ(JournalText(UploadOutcome::HttpClient(7, 12029, "Couldn't connect to server")),
            "Ошибка загрузки: 7, 12029, Couldn't connect to server");
  // An empty curl text is written as NULL. The last argument follows after a semicolon for 12031,
  // but is dropped for 2, which is not an internet error.
  EXPECT_EQ(JournalText(UploadOutcome::HttpClient(56, 12031, "", "HTTP/1.1 200 OK")),
            "Ошибка загрузки: 56, 12031, NULL; HTTP/1.1 200 OK");
  EXPECT_EQ(JournalText(UploadOutcome::HttpClient(26, 2, "a\r\nb\nc", "not in range")),
            "Ошибка загрузки: 26, 2, a b c");
}

TEST(UploadFailureText, FileErrorsUseTheirDescription) {
  EXPECT_EQ(JournalText(UploadOutcome::File(2, "/photos/a.jpg")),
            "Ошибка при доступе к файлу для загрузки: /photos/a.jpg was not found.");
  EXPECT_EQ(JournalText(UploadOutcome::File(112, "/tmp/pic1.tmp")),
            "Ошибка при доступе к файлу для загрузки: Disk full while accessing /tmp/pic1.tmp.");
}

TEST(UploadFailureText, RepliesThatDoNotAcceptTheEntry) {
  struct Case {
    long status;
    const char* reason;
    const char* text;
    const char* expected;
  };
  // Acceptance takes status 200 and a text that starts with exactly "OK": "OK, stored as 17"
  // passes, while "ok", the cut "O" and a 404 with "OK" do not. In the 500 row the CR LF becomes a
  // space but the lone LF stays, whereas JournalText above replaces both.
  const Case cases[] = {
      {200, "OK", "OK", ""},
      {200, "OK", "OK, stored as 17", ""},
      {200, "OK", "ok", "Сбой при загрузке, ok"},
      {200, "OK", "O", "Сбой при загрузке, O"},
      {200, "OK", "", "Сбой при загрузке, "},
      {500, "Internal Server Error", "Нет места\r\nна диске\nещё",
       "Сбой при загрузке: 500, Internal Server Error -- Нет места на диске\nещё"},
      {404, "Not Found", "OK", "Сбой при загрузке: 404, Not Found -- OK"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RejectionText(c.status, c.reason, c.text), c.expected) << c.status << c.text;
  }
}

TEST(FtpNames, PortAndRunDirectory) {
  struct Case {
    const char* text;
    int port;
  };
  // Text without a leading number, and 0 itself, fall back to 21, the standard FTP port. A
  // negative number is passed on unchanged, so -5 stays -5.
  const Case cases[] = {{"21", 21},  {"2121", 2121}, {"  +990x", 990}, {"", 21},
                        {"abc", 21}, {"0", 21},      {"-5", -5}};
  for (const Case& c : cases)
    EXPECT_EQ(FtpPortNumber(c.text), c.port) << c.text;

  UploadTarget target;
  target.aid = "5512";
  target.uid = "778";
  // The start number comes first, then aid after an underscore and uid after a dot, so runs into
  // one target differ by their start.
  EXPECT_EQ(RunDirectoryName(1213012345, target), "1213012345_5512.778");
}

TEST(InternetErrors, RefusalsTimeOutsAndConnectionsMapToTheirNumbers) {
  // Zero is curl's success code and must not turn into an error number.
  EXPECT_EQ(InternetErrorFromCurl(0), 0);
  EXPECT_EQ(InternetErrorFromCurl(7), kInternetCannotConnect);    // couldn't connect
  EXPECT_EQ(InternetErrorFromCurl(28), kInternetTimeout);         // timed out
  EXPECT_EQ(InternetErrorFromCurl(21), kInternetExtendedError);   // quote (MKD, RNFR) refused
  EXPECT_EQ(InternetErrorFromCurl(25), kInternetExtendedError);   // STOR refused
  EXPECT_EQ(InternetErrorFromCurl(67), kInternetExtendedError);   // login refused
  EXPECT_EQ(InternetErrorFromCurl(6), kInternetNameNotResolved);  // host unknown
  // The range includes its upper end, 12174.
  EXPECT_TRUE(IsInternetError(12174));
  EXPECT_FALSE(IsInternetError(12175));
}

}  // namespace
}  // namespace ostrel::test
