/*
 * Watches a login while it is still waiting for its reply, against a server that stays silent or
 * drips, and checks that the UI thread stays free meanwhile. SlowAuthServer serves one connection
 * on its own thread until it is destroyed. ClickLogin only starts the login, where the fixture's
 * Click also finishes it, so a test can look at the state in between and then finish, cancel or
 * close. The last test uses the fixture's normal service and follows an upload start through its
 * login.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "auth_fixture.h"
#include "loop/page_call.h"
#include "loopback_listener.h"
#include "upload/upload_controller.h"

namespace ostrel::test {
namespace {

using namespace std::chrono_literals;

// An authorization server that takes the request and then says nothing, or answers a
// status line and headers and drips the body one byte every `dripEvery`, so no no-data limit
// ever ends the request.
class SlowAuthServer {
 public:
  explicit SlowAuthServer(std::chrono::milliseconds dripEvery = 0ms) : dripEvery_(dripEvery) {
    // Started in the constructor's body, when the listener and the flags that Serve uses have all
    // been built.
    thread_ = std::thread([this] { Serve(); });
  }
  ~SlowAuthServer() {
    done_ = true;
    thread_.join();
  }
  std::string Address() const {
    // The slash at the end is needed: an address without it fails before any request is sent.
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + "/";
  }
  int bytesDripped() const { return dripped_; }

 private:
  void Serve() {
    int fd = -1;
    // Polls in steps of 20 ms so that the destructor's done_ is noticed even if no client ever
    // connects.
    while (!done_ && fd < 0) {
      pollfd waiting{listener_.fd(), POLLIN, 0};
      if (::poll(&waiting, 1, 20) > 0)
        fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    }
    char request[4096];
    if (fd >= 0)
      ::recv(fd, request, sizeof request, 0);
    // The header promises 100000 bytes. At one byte every 100 ms that takes 10000 seconds, so the
    // body cannot be complete before the test ends.
    if (fd >= 0 && dripEvery_ > 0ms) {
      const std::string head =
          "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 100000\r\n\r\n";
      ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    }
    while (!done_) {
      std::this_thread::sleep_for(dripEvery_ > 0ms ? dripEvery_ : 20ms);
      // The client may have closed the connection by now. MSG_NOSIGNAL turns that into a failed
      // send, which is not counted, where a SIGPIPE would end the test process.
      if (fd >= 0 && dripEvery_ > 0ms && ::send(fd, "<", 1, MSG_NOSIGNAL) == 1)
        ++dripped_;
    }
    if (fd >= 0)
      ::close(fd);
  }

  const std::chrono::milliseconds dripEvery_;
  LoopbackListener listener_;
  std::atomic<bool> done_{false};
  std::atomic<int> dripped_{0};
  std::thread thread_;
};

class AuthWaitTest : public AuthFixture {
 protected:
  void ClickLogin() {
    ClickedElement element;
    element.id = "GoAuth";
    dlg->auth->OnGoAuth(&element);
  }
};

TEST_F(AuthWaitTest, TheLoginWaitsOffTheUiThreadAndItsDeadlineEndsADrippingServer) {
  SlowAuthServer server(100ms);
  page.elements["authServer"].value = server.Address();
  dlg->auth->noDataLimit = 2s;
  // Same length as the no-data limit, but a byte every 100 ms keeps renewing that one, so this is
  // the limit that must fire.
  dlg->auth->overallLimit = 2s;
  const auto start = std::chrono::steady_clock::now();
  ClickLogin();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "the click returns at once";
  EXPECT_TRUE(dlg->auth->Waiting());
  EXPECT_EQ(page.CallsOf("SetBusy"), std::vector<std::string>{SetBusyCall(true)});
  EXPECT_EQ(shell.waitCursorDepth, 1);
  // Meanwhile the UI thread handles what arrives.
  dlg->messages.Post(JournalTextMessage{"в ожидании", {}});
  DrainMessages();
  EXPECT_EQ(JournalTexts().back(), "в ожидании");

  FinishAuthorization();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(dlg->auth->Waiting());
  EXPECT_GE(took, 2s);
  EXPECT_LT(took, 10s) << "the server dripped on; only the overall deadline ends it";
  // Two seconds at 100 ms make about 20 bytes; asking for more than 5 leaves room for a slow
  // machine.
  EXPECT_GT(server.bytesDripped(), 5);
  EXPECT_EQ(Status().rfind("Ошибка при автоирзации: 28, 12002, ", 0), 0u) << Status();
  EXPECT_EQ(JournalTexts(), (std::vector<std::string>{"Начинаем процедуру авторизации",
                                                      "Сервер авторизации: \"" + server.Address(),
                                                      "в ожидании", Status()}));
  EXPECT_EQ(page.CallsOf("SetBusy"),
            (std::vector<std::string>{SetBusyCall(true), SetBusyCall(false)}));
  EXPECT_EQ(page.CallsOf("SetStatusKind"), std::vector<std::string>{SetStatusKindCall("error")});
  ASSERT_EQ(page.CallsOf("ShowFailureHelp").size(), 1u);
  EXPECT_NE(page.CallsOf("ShowFailureHelp")[0].find("'timeout'"), std::string::npos);
  EXPECT_EQ(shell.waitCursorDepth, 0);
}

TEST_F(AuthWaitTest, ClosingDuringASilentLoginEndsItAtOnceAndNothingFollows) {
  SlowAuthServer server;
  page.elements["authServer"].value = server.Address();
  // There is no login yet, so the start has to log in first and waits for that.
  dlg->upload->OnStartUpload(nullptr);
  ASSERT_TRUE(dlg->auth->Waiting());
  std::this_thread::sleep_for(200ms);  // the request is under way
  const auto start = std::chrono::steady_clock::now();
  dlg->OnCancel();
  // The server never answers, so it is the close itself that has to end the request.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_FALSE(dlg->auth->Waiting());
  // Gives a late login result its chance to be handled; the checks below would then see its
  // journal line or a started worker.
  DrainMessages();
  EXPECT_EQ(JournalTexts().back(), "Конец программы");
  EXPECT_FALSE(dlg->upload->WorkerExists()) << "the start does not go on after the close";
}

TEST_F(AuthWaitTest, ASecondClickWhileTheLoginWaitsIsIgnored) {
  SlowAuthServer server;
  page.elements["authServer"].value = server.Address();
  ClickLogin();
  ClickLogin();
  // An upload start is turned away in the same way as a second click: the journal keeps just the
  // two lines of the first one.
  dlg->upload->OnStartUpload(nullptr);
  EXPECT_EQ(JournalTexts(),
            (std::vector<std::string>{"Начинаем процедуру авторизации",
                                      "Сервер авторизации: \"" + server.Address()}));
  // Ends the wait by hand, since no reply will come from this server.
  dlg->auth->Cancel();
}

TEST_F(AuthWaitTest, TheStartGoesOnOnceTheLoginIsAnswered) {
  dlg->upload->OnStartUpload(nullptr);
  EXPECT_TRUE(dlg->auth->Waiting());
  EXPECT_FALSE(dlg->upload->WorkerExists());
  FinishAuthorization();
  EXPECT_EQ(page.CallsOf("SetStatusKind"), std::vector<std::string>{SetStatusKindCall("success")});
  // No image queued: the run starts and ends at once.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The worker posts from its own thread, so the messages are drained again and again until its
  // last line shows up, for 10 seconds at most. The test for an empty journal keeps back() off an
  // empty vector.
  while (!JournalTexts().empty() &&
         JournalTexts().back() != "Не найдено ни одного файла для загрузки" &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
    DrainMessages();
  }
  const auto texts = JournalTexts();
  // ASSERT, not EXPECT, because the indexes below go up to 3 and a shorter journal would be read
  // past its end.
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Начинаем процедуру авторизации");
  EXPECT_EQ(texts[2].rfind("Авторизация прошла успешно. Номер альбома: ", 0), 0u);
  EXPECT_EQ(texts[3], "Не найдено ни одного файла для загрузки");
}

}  // namespace
}  // namespace ostrel::test
