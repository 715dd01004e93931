// The authorization request as the local service receives it, its refusals and the
// failures of the HTTP client, and the checks before any request.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_form.h"
#include "auth/auth_controller.h"
#include "auth_fixture.h"
#include "journal/journal.h"
#include "loopback_listener.h"
#include "upload/run_state.h"
#include "upload/upload_controller.h"

namespace ostrel::test {
namespace {

using AuthRequestTest = AuthFixture;

// A target left from an earlier login. None of its fields is empty, so a comparison shows at once
// whether an attempt cleared it or left it alone.
const UploadTarget kOldTarget{"u", "a", "h", "21", "l", "p", "http://h:80/", "Basic Og=="};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The passwords contain characters with a meaning in a query, such as & = # % and +, so the values
// arrive whole only if each is percent-encoded before it is joined to the others.
TEST_F(AuthRequestTest, TheServiceReceivesTheLoginAndPasswordAsTyped) {
  struct Row {
    const char* login;
    const char* password;
  } rows[] = {{"Иван", "Пароль"}, {"a&b=c", "p#1% 2+3&RTP=x"}, {"ё €", "'\"<>?/;"}};
  std::string accounts;
  for (const Row& row : rows) {
    accounts += std::string(accounts.empty() ? "" : ",") + R"({"login": ")" + row.login +
                R"(", "password": ")" + row.password + R"(", "uid": "7", "aid": "8"})";
  }
  // JSON wants the double quote of the last password escaped.
  const std::size_t quote = accounts.find("'\"");
  // The search is for the apostrophe and the quote together, a pair that occurs once in the text.
  // The quotes that belong to the JSON itself are therefore left alone.
  accounts.replace(quote, 2, "'\\\"");
  service.Configure(R"({"accounts": [)" + accounts + "]}");

  for (const Row& row : rows) {
    SCOPED_TRACE(row.login);
    Form(row.login, row.password);
    Click();
    const AuthRequest received = service.AuthRequests().back();
    EXPECT_EQ(received.login, row.login);
    EXPECT_EQ(received.password, row.password);
    EXPECT_EQ(received.outcome, "accepted");  // the Basic credential matched
    // The line breaks on both sides make this a match of the whole header line; a longer value or
    // a longer header name would not pass.
    EXPECT_TRUE(Contains(received.request, "\r\nUser-Agent: rt-courier User Agent v1.5\r\n"));
    EXPECT_TRUE(Contains(received.request, "\r\nCache-Control: no-cache\r\n"));
    EXPECT_TRUE(Contains(received.request, "\r\nPragma: no-cache\r\n"));
    EXPECT_EQ(Status(), "Авторизация прошла успешно. Номер альбома: 8");
  }
  // The requests pile up over the rows, so index 0 is the first row. Its login Иван goes out as
  // windows-1251, one byte for each letter: four escapes, where UTF-8 would need eight.
  EXPECT_EQ(service.AuthRequests()[0].query, "RTU=%C8%E2%E0%ED&RTP=%CF%E0%F0%EE%EB%FC");
}

TEST_F(AuthRequestTest, TheServicesLogHoldsNoPassword) {
  service.Configure(
      R"({"accounts": [{"login": "Иван", "password": "Секрет7", "uid": "7", "aid": "8"},)"
      R"( {"login": "ann", "password": "hunter2&x", "uid": "9", "aid": "10"}]})");
  for (const auto& [login, password] : {std::pair{"Иван", "Секрет7"}, {"ann", "hunter2&x"}}) {
    Form(login, password);
    Click();
    // Proves that the password did reach the service; otherwise its absence from the log below
    // would prove nothing.
    EXPECT_EQ(service.AuthRequests().back().password, password);
  }
  std::ifstream file(service.statePath() + "/service.log");
  const std::string log{std::istreambuf_iterator<char>(file), {}};
  // The space after the stars is part of the match: it shows that no tail of the password follows
  // them, such as the "&x" of the second account.
  EXPECT_TRUE(Contains(log, "RTU=%C8%E2%E0%ED&RTP=**** ")) << log;
  EXPECT_TRUE(Contains(log, "RTU=ann&RTP=**** ")) << log;
  // The first password is looked for both as typed and percent-encoded. For the second, the part
  // before the & is enough, since it reads the same in both forms.
  for (const char* secret : {"Секрет7", "%D1%E5%EA%F0%E5%F27", "hunter2"})
    EXPECT_FALSE(Contains(log, secret)) << secret;
}

// The status line joins code, reason and body, with each line break of the body turned into one
// space: "a\r\nb\nc" gives "a b c". The JSON body is left out, so that row ends right after the
// dashes.
TEST_F(AuthRequestTest, RefusalsByStatusGiveOneLine) {
  struct Row {
    const char* settings;
    const char* status;
  } rows[] = {
      {R"({"status": 404})",
       "Сбой при авторизации: 404, Not Found -- <html> <head><title>404 Not Found</title></head> "
       "<body> <h1>Not Found</h1> </body> </html> "},
      {R"({"status": 500, "reason": "Server Broke", "content_type": "text/plain",
           "body": "a\r\nb\nc"})",
       "Сбой при авторизации: 500, Server Broke -- a b c"},
      {R"({"status": 503, "content_type": "application/json", "body": "{}"})",
       "Сбой при авторизации: 503, Service Unavailable -- "},
      {R"({"service_credential": "someone:else"})",
       "Сбой при авторизации: 401, Unauthorized -- Неверные учётные данные клиента. "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.settings);
    service.Reset();
    service.Configure(row.settings);
    // Set again for each row because the row before has cleared it; each failure has to do its own
    // clearing.
    dlg->auth->target = kOldTarget;
    Click();
    EXPECT_EQ(Status(), row.status);
    EXPECT_EQ(JournalTexts().back(), row.status);
    EXPECT_EQ(Fields(dlg->auth->target), Fields(UploadTarget{}));
  }
  EXPECT_EQ(FilesClicks(), 0);
}

TEST_F(AuthRequestTest, ClientFailuresGiveThreeValuesOnOneLine) {
  // Meant for the slow server row, whose delay of 5 has to outlast this limit.
  dlg->auth->noDataLimit = std::chrono::seconds(1);
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/";
  std::string withoutSlash = service.AuthServer();
  withoutSlash.pop_back();
  struct Row {
    std::string what, server, settings, status;
  } rows[] = {
      {"closed port", closed, "{}", "Ошибка при автоирзации: 7, 12029, "},
      {"unknown host", "http://nosuchhost.invalid/", "{}", "Ошибка при автоирзации: 6, 12007, "},
      {"server without its slash", withoutSlash, "{}", "Ошибка при автоирзации: 3, 12005, "},
      {"dropped connection", "", R"({"drop_connection": true})",
       "Ошибка при автоирзации: 52, 12152, "},
      {"slow server", "", R"({"delay": 5})", "Ошибка при автоирзации: 28, 12002, "},
      {"oversized reply", "", R"({"oversized_body": true})",
       "Ошибка при автоирзации: 63, 12004, The reply is longer than 16777216 bytes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    service.Reset();
    service.Configure(row.settings);
    // An empty server makes Form fall back to the service's own address, so the rows with "" do
    // reach the service and fail through their settings alone.
    Form("demo", "demo", row.server);
    dlg->auth->target = kOldTarget;
    Click();
    // Only the beginning is compared: after the two numbers comes the HTTP client's own wording,
    // which the table spells out just for the oversized reply.
    EXPECT_EQ(Status().substr(0, row.status.size()), row.status) << Status();
    EXPECT_GT(Status().size(), std::string("Ошибка при автоирзации: 7, 12029, ").size());
    EXPECT_FALSE(Contains(Status(), "\n") || Contains(Status(), "\r"));
    EXPECT_EQ(JournalTexts().back(), Status());
    EXPECT_EQ(Fields(dlg->auth->target), Fields(UploadTarget{}));
  }
  EXPECT_EQ(FilesClicks(), 0);
}

// Nothing listens at the address, so the login fails, and yet the data is in the profile
// afterwards: saving does not depend on the outcome.
TEST_F(AuthRequestTest, LoginDataIsSavedBeforeTheRequest) {
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/";
  Form("Иван", "секрет", closed);
  Click();
  // The fallbacks "-" and -1 differ from every expected value, so a key that was never written
  // cannot pass for a saved one.
  EXPECT_EQ(dlg->form->profile.ReadString("key1", "-"), "Иван");
  EXPECT_EQ(dlg->form->profile.ReadPassword(), "секрет");
  EXPECT_EQ(dlg->form->profile.ReadInt("key3", -1), 1);

  page.elements["saveLoginPassword"].checkState = 0;
  Click();
  // With the box unchecked, the stored login and password are emptied, not just left as they were.
  EXPECT_EQ(dlg->form->profile.ReadString("key1", "-"), "");
  EXPECT_EQ(dlg->form->profile.ReadPassword(), "");
  EXPECT_EQ(dlg->form->profile.ReadInt("key3", -1), 0);
}

// A null element stands for the call made ahead of an upload. An empty password then gives a
// prompt in the status and no error line in the journal, unlike a click.
TEST_F(AuthRequestTest, ChecksBeforeAnyRequest) {
  struct Row {
    const char* what;
    const char* login;
    const char* password;
    const char* server;  // null: the service
    bool clicked;
    std::vector<std::string> journal;
    const char* status;
  } rows[] = {
      {"empty server",
       "demo",
       "demo",
       "",
       true,
       {"Начинаем процедуру авторизации",
        "Ошибка авторизации: Имя сервера авторизации не может быть пустыми!"},
       "Ошибка авторизации: Имя сервера авторизации не может быть пустыми!"},
      {"empty login, clicked",
       "",
       "demo",
       nullptr,
       true,
       {"Начинаем процедуру авторизации",
        "Ошибка авторизации: Логин и пароль не могут быть пустыми!"},
       "Ошибка авторизации: Логин и пароль не могут быть пустыми!"},
      {"empty password, before an upload",
       "demo",
       "",
       nullptr,
       false,
       {"Начинаем процедуру авторизации"},
       "Укажите логин и пароль..."},
  };
  ClickedElement element;
  element.id = "GoAuth";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row compares the complete journal, so the lines of the row before have to go.
    std::filesystem::remove(dlg->journal->path);
    Form(row.login, row.password);
    // Set directly because Form replaces an empty server with the service's address, and the first
    // row needs the field really empty.
    page.elements["authServer"].value = row.server ? row.server : service.AuthServer();
    dlg->auth->target = kOldTarget;
    // Called without FinishAuthorization, unlike Click: these checks end the attempt inside the
    // call, so there is no reply to wait for.
    dlg->auth->OnGoAuth(row.clicked ? &element : nullptr);
    EXPECT_EQ(Status(), row.status);
    EXPECT_EQ(JournalTexts(), row.journal);
    // The old target is dropped even though no request was sent, so a failed check leaves no
    // earlier login to upload with.
    EXPECT_EQ(Fields(dlg->auth->target), Fields(UploadTarget{}));
    EXPECT_EQ(shell.waitCursorDepth, 0);
  }
  EXPECT_TRUE(service.AuthRequests().empty());
}

TEST_F(AuthRequestTest, BusyWhileAnUploadRuns) {
  dlg->auth->target = kOldTarget;
  // A RunState with no thread behind it is enough for the controller to see an upload under way.
  dlg->upload->run = std::make_shared<RunState>(1, &dlg->messages);
  Click();
  dlg->upload->run.reset();
  EXPECT_EQ(Status(), "Процесс загрузки уже работает.");
  EXPECT_EQ(JournalTexts(), std::vector<std::string>{"Процесс загрузки уже работает."});
  // The busy check comes before everything else: the target keeps its values, and the journal has
  // no line about a login starting.
  EXPECT_EQ(Fields(dlg->auth->target), Fields(kOldTarget));
  EXPECT_TRUE(service.AuthRequests().empty());
}

}  // namespace
}  // namespace ostrel::test
