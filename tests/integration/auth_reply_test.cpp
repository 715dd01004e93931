// The authorization against the local service: what its replies put into the upload target
// and the status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings_form.h"
#include "auth/auth_controller.h"
#include "auth_fixture.h"

namespace ostrel::test {
namespace {

using AuthReplyTest = AuthFixture;

const char kNoData[] = "Ошибка авторизации: Нет данных от сервера";
const char kRefused[] = "Ошибка авторизации: Неверный логин или пароль.";

// One full login with the service's defaults. The other tests in this file change one side of the
// reply at a time and look at fewer fields.
TEST_F(AuthReplyTest, SuccessFillsTheTargetAndOpensTheFiles) {
  Click();
  const UploadTarget& target = dlg->auth->target;
  EXPECT_EQ(target.uid, "1001");
  EXPECT_EQ(target.aid, "5001");
  EXPECT_EQ(target.ftpHost, "127.0.0.1");
  EXPECT_EQ(target.ftpPort, std::to_string(service.ftpPort()));
  EXPECT_EQ(target.ftpLogin, service.ftpLogin());
  EXPECT_EQ(target.ftpPassword, service.ftpPassword());
  EXPECT_EQ(target.httpUrl, "http://127.0.0.1:" + std::to_string(service.uploadPort()) + "/upload");
  EXPECT_EQ(target.httpAuthorization, service.httpAuthorization());

  const std::string status = "Авторизация прошла успешно. Номер альбома: 5001";
  EXPECT_EQ(Status(), status);
  EXPECT_EQ(FilesClicks(), 1);
  EXPECT_EQ(JournalTexts(),
            (std::vector<std::string>{"Начинаем процедуру авторизации",
                                      "Сервер авторизации: \"" + service.AuthServer(), status}));
  // The depth is back at 0, so each wait cursor that was set has been taken away again; the
  // maximum of 1 shows that it was set and never nested.
  EXPECT_EQ(shell.waitCursorDepth, 0);
  EXPECT_EQ(shell.maxWaitCursorDepth, 1);
}

// Two outcomes share the table. The kRefused rows must give the same readable text whatever
// charset the reply declares, and the kNoData rows must count as no data although some of them
// still carry a body.
TEST_F(AuthReplyTest, RepliesThatDoNotAuthorize) {
  struct Row {
    const char* what;
    const char* settings;
    const char* password;
    const char* status;
  } rows[] = {
      {"wrong password", "{}", "wrong", kRefused},
      {"error element with attributes", R"({"refuse_login": true, "error_attributes": true})",
       "demo", kRefused},
      {"utf-8 declared", R"({"refuse_login": true, "charset": "utf-8"})", "demo", kRefused},
      {"windows-1251 labelled ISO-8859-1",
       R"({"refuse_login": true, "declared_charset": "ISO-8859-1"})", "demo", kRefused},
      {"windows-1251 labelled utf-8", R"({"refuse_login": true, "declared_charset": "utf-8"})",
       "demo", kRefused},
      {"lower-case markers", R"({"lower_case_markers": true})", "demo", kNoData},
      {"single-quoted attributes", R"({"single_quotes": true})", "demo", kNoData},
      {"no HTTP element", R"({"omit_http": true})", "demo", kNoData},
      {"empty body", R"({"empty_body": true})", "demo", kNoData},
      {"application/xml", R"({"content_type": "application/xml"})", "demo", kNoData},
      {"no content type", R"({"content_type": null})", "demo", kNoData},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Settings outlive a Configure call, as PartialRepliesKeepWhatWasFound shows by switching
    // options off again. Without the reset, refuse_login from the first rows would still be on in
    // the kNoData rows.
    service.Reset();
    service.Configure(row.settings);
    Form("demo", row.password);
    Click();
    EXPECT_EQ(Status(), row.status);
    // The journal grows through all the rows, so just its last line belongs to the current one.
    EXPECT_EQ(JournalTexts().back(), row.status);
  }
  // The click counter is not reset between rows, so this one check covers the whole table.
  EXPECT_EQ(FilesClicks(), 0);
}

// The expected album numbers are written here as plain text, so a row passes only when the reply's
// bytes were converted from the charset they are really in, not from the one declared. Entities
// are not decoded: the service escapes 12&34 and the target receives 12&amp;34.
TEST_F(AuthReplyTest, RepliesThatAuthorize) {
  struct Row {
    const char* what;
    const char* settings;
    const char* aid;
  } rows[] = {
      {"TEXT/XML", R"({"content_type": "TEXT/XML"})", "5001"},
      {"windows-1251 undeclared",
       R"({"accounts": [{"login": "demo", "password": "demo", "uid": "1", "aid": "Альбом №1"}]})",
       "Альбом №1"},
      {"utf-8 declared",
       R"({"charset": "utf-8",
           "accounts": [{"login": "demo", "password": "demo", "uid": "1", "aid": "Альбом"}]})",
       "Альбом"},
      {"windows-1251 labelled ISO-8859-1",
       R"({"declared_charset": "ISO-8859-1",
           "accounts": [{"login": "demo", "password": "demo", "uid": "1", "aid": "Альбом"}]})",
       "Альбом"},
      {"entities kept as they are",
       R"({"escape_values": true,
           "accounts": [{"login": "demo", "password": "demo", "uid": "1", "aid": "12&34"}]})",
       "12&amp;34"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    service.Reset();
    service.Configure(row.settings);
    Click();
    EXPECT_EQ(dlg->auth->target.aid, row.aid);
    EXPECT_EQ(Status(), std::string("Авторизация прошла успешно. Номер альбома: ") + row.aid);
  }
  // One click on "Files" for each row: five rows, five clicks.
  EXPECT_EQ(FilesClicks(), static_cast<int>(std::size(rows)));
}

TEST_F(AuthReplyTest, PartialRepliesKeepWhatWasFound) {
  service.Configure(R"({"omit_http": true})");
  Click();
  // A reference to the live target, not a copy. These checks have to stay ahead of the next Click,
  // which fills the same object anew.
  const UploadTarget& withoutHttp = dlg->auth->target;
  EXPECT_EQ(withoutHttp.uid, "1001");
  EXPECT_EQ(withoutHttp.aid, "5001");
  EXPECT_EQ(withoutHttp.ftpHost, "127.0.0.1");
  EXPECT_EQ(withoutHttp.ftpPort, std::to_string(service.ftpPort()));
  EXPECT_EQ(withoutHttp.httpUrl, "http://:");
  EXPECT_EQ(withoutHttp.httpAuthorization, "Basic Og==");

  // omit_http has to be switched off by hand because the earlier setting is still in force. The
  // empty reply must also wipe what the previous login found, so uid goes from "1001" to an empty
  // string.
  service.Configure(R"({"omit_http": false, "empty_body": true})");
  Click();
  EXPECT_EQ(Fields(dlg->auth->target),
            (std::vector<std::string>{"", "", "", "", "", "", "http://:", "Basic Og=="}));

  // The FTP port is searched for past the FTP element and found in the HTTP element.
  service.Configure(R"({"empty_body": false, "ftp_without_port": true})");
  Click();
  EXPECT_EQ(dlg->auth->target.ftpPort, std::to_string(service.uploadPort()));
  EXPECT_EQ(Status(), "Авторизация прошла успешно. Номер альбома: 5001");
}

TEST_F(AuthReplyTest, ErrorTextOverSeveralLines) {
  service.Configure(R"({"refuse_login": true, "error_text": "Доступ закрыт\r\nдо 1 мая\nвсем"})");
  Click();
  // The page keeps the line breaks of the service's text, while the journal puts one space for
  // each break, "\r\n" counting as one: "закрыт\r\nдо" becomes "закрыт до". The form's authStatus
  // holds the journal's version, not the page's.
  EXPECT_EQ(Status(), "Ошибка авторизации: Доступ закрыт\r\nдо 1 мая\nвсем");
  EXPECT_EQ(JournalTexts().back(), "Ошибка авторизации: Доступ закрыт до 1 мая всем");
  EXPECT_EQ(dlg->form->authStatus, JournalTexts().back());
}

}  // namespace
}  // namespace ostrel::test
