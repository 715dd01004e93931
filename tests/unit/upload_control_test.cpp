/*
 * Drives the UI side of an upload run with fake workers: refused starts, stops, blocked workers
 * and finish messages. A fake worker runs its body on a thread of its own, posts an
 * UploadFinishedMessage and marks its run ended. The test thread plays the UI thread and handles
 * posted messages through DrainMessages, while the fixture's page, shell and journal record what
 * the user would see. The run id in a message decides whether it concerns the current run.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "dlg_fixture.h"
#include "loop/page_call.h"
#include "loopback_listener.h"
#include "platform/files/system_error.h"
#include "queue/queue_controller.h"
#include "upload/run_state.h"
#include "upload/upload_controller.h"

namespace ostrel::test {
namespace {

using namespace std::chrono_literals;

// The UI side of runs, with stand-in workers that behave as the test needs.
class UploadControlTest : public DlgFixture {
 protected:
  void SetUp() override {
    DlgFixture::SetUp();
    page.Add("StartUpload").className = "StartEnabled";
    page.Add("StopUpload").className = "StopDisabled";
    page.Add("Auth");
  }

  // Makes `body` the current run's worker, as OnStartUpload would have started it.
  std::shared_ptr<RunState> StartFakeRun(std::function<void(RunState&)> body) {
    // The controller, the thread and the caller share the state, so it outlives a run that the
    // controller has given up.
    auto run = std::make_shared<RunState>(++dlg->upload->lastRunId, &dlg->messages);
    dlg->upload->run = run;
    dlg->upload->worker = std::thread([run, body, this] {
      body(*run);
      // Posted before MarkEnded: once a test has seen the run end, the message is already waiting
      // to be drained.
      dlg->messages.Post(UploadFinishedMessage{0, run->id(), 0, false, {}});
      run->MarkEnded();
    });
    return run;
  }
  // A body that lasts until a stop is requested. WaitEnded serves as a 1 ms pause here, since the
  // run cannot end while its own body is running.
  static void UntilStopped(RunState& run) {
    while (!run.StopRequested())
      run.WaitEnded(1ms);
  }
  // A loopback connection whose far end never sends: a read on it blocks until it is cut.
  int BlockingSocket(RunState& run) {
    // Opened through the run's own sockets so that cutting the run reaches it; the body closes it
    // the same way.
    const int fd = run.sockets().Open(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(
        ::connect(fd, reinterpret_cast<const sockaddr*>(&listener_.address()), sizeof(sockaddr_in)),
        0);
    return fd;
  }
  std::size_t Calls(const std::string& script) const {
    return static_cast<std::size_t>(std::count(page.scripts.begin(), page.scripts.end(), script));
  }

  LoopbackListener listener_;
};

TEST_F(UploadControlTest, StartWithoutACompleteTargetAsksForTheAuthorization) {
  dlg->upload->OnStartUpload(nullptr);
  EXPECT_NE(JournalBytes().find("\tДля загрузки изображений необходима авторизация\r\n"),
            std::string::npos);
  EXPECT_EQ(page.elements["Auth"].clicks, 1);
  EXPECT_FALSE(dlg->upload->WorkerExists());
  EXPECT_EQ(page.elements["StartUpload"].className, "StartEnabled");
  EXPECT_EQ(Calls(ShowProgressCall()), 0u);
}

TEST_F(UploadControlTest, AStartWhileARunIsUnderWayOnlySaysSo) {
  StartFakeRun(UntilStopped);
  dlg->upload->OnStartUpload(nullptr);
  EXPECT_NE(JournalBytes().find("\tПроцесс загрузки уже работает.\r\n"), std::string::npos);
  EXPECT_EQ(page.elements["Auth"].clicks, 0);
  // The body ends only on a stop, and destroying a std::thread that is still joinable terminates
  // the program.
  dlg->upload->StopUploadWorker();
}

TEST_F(UploadControlTest, StopWaitsForTheWorkerAndSwitchesThePageBack) {
  // StartFakeRun bypasses OnStartUpload, so the running look of the page and shell is set by hand;
  // otherwise the switch back would prove nothing.
  page.elements["StartUpload"].className = "StartDisabled";
  page.elements["StopUpload"].className = "StopEnabled";
  shell.inhibited = true;
  const auto run = StartFakeRun(UntilStopped);
  dlg->upload->StopUploadWorker();
  EXPECT_TRUE(run->Ended());
  EXPECT_FALSE(dlg->upload->WorkerExists());
  EXPECT_FALSE(dlg->upload->worker.joinable());
  EXPECT_EQ(page.elements["StartUpload"].className, "StartEnabled");
  EXPECT_EQ(page.elements["StopUpload"].className, "StopDisabled");
  EXPECT_EQ(Calls(HideProgressCall()), 1u);
  EXPECT_FALSE(shell.inhibited);

  // Its finish, handled afterwards, changes nothing more than a stop while idle does.
  DrainMessages();
  EXPECT_FALSE(dlg->upload->WorkerExists());
  // The stop made the first call and the drained finish the second, yet the user has been notified
  // once over both.
  EXPECT_EQ(Calls(HideProgressCall()), 2u);
  ASSERT_EQ(shell.notifications.size(), 1u);
  EXPECT_EQ(shell.notifications[0],
            "Загрузка изображений завершена: Загружено изображений: 0. Осталось в очереди: 0.");
}

TEST_F(UploadControlTest, AWorkerBlockedPastTheWaitHasItsConnectionsCut) {
  dlg->upload->stopWaitLimit = 200ms;
  // Starts at 1 so that the 0 expected below must come from recv, which returns 0 once the
  // connection is shut down.
  std::atomic<ssize_t> readResult{1};
  std::atomic<bool> connected{false};
  const auto run = StartFakeRun([&](RunState& state) {
    const int fd = BlockingSocket(state);
    connected = true;
    char byte;
    readResult = ::recv(fd, &byte, 1, 0);  // ignores the stop, as a blocked transfer would
    state.sockets().Close(fd);
  });
  // Waits for about 5 s at most, so a worker that never connects fails the assertion instead of
  // hanging the test.
  for (int i = 0; i < 5000 && !connected; ++i)
    run->WaitEnded(1ms);
  ASSERT_TRUE(connected);
  dlg->upload->StopUploadWorker();
  EXPECT_FALSE(dlg->upload->WorkerExists()) << "the UI side gives the run up";
  EXPECT_TRUE(run->sockets().IsCut());
  ASSERT_TRUE(run->WaitEnded(5s)) << "the cut ends the blocked read";
  EXPECT_EQ(readResult, 0);
  EXPECT_TRUE(run->StopRequested()) << "the late worker still sees its own stop";

  DrainMessages();  // its finish reaps it
  EXPECT_TRUE(dlg->upload->lateWorkers.empty());
  EXPECT_FALSE(dlg->upload->worker.joinable());
}

TEST_F(UploadControlTest, ALateWorkersFinishDoesNotEndANewerRun) {
  const auto newer = StartFakeRun(UntilStopped);
  // The id is one below the current run's, as from a worker given up earlier; its count of 3 must
  // not reach a summary.
  dlg->messages.Post(UploadFinishedMessage{3, newer->id() - 1, 0, false, {}});
  DrainMessages();
  EXPECT_TRUE(dlg->upload->WorkerExists());
  EXPECT_FALSE(newer->StopRequested());
  EXPECT_EQ(Calls(HideProgressCall()), 0u);
  EXPECT_TRUE(shell.notifications.empty());

  // With the current id the message does end the run. The body waits for a stop, so handling the
  // finish must also have requested one.
  dlg->messages.Post(UploadFinishedMessage{2, newer->id(), 0, false, {}});
  DrainMessages();
  EXPECT_FALSE(dlg->upload->WorkerExists());
  EXPECT_TRUE(newer->Ended());
  ASSERT_FALSE(shell.notifications.empty());
  EXPECT_NE(shell.notifications[0].find("Загружено изображений: 2."), std::string::npos);
}

TEST_F(UploadControlTest, TheSummaryCountersResetOnlyWhenNothingStaysQueued) {
  QueueBook& book = dlg->queue->book();
  for (const char* path : {"/photos/a.jpg", "/photos/b.jpg", "/photos/c.jpg"})
    book.Add(path, 100);
  // Two of three files are counted as uploaded and taken out, which leaves one queued. The stop
  // must then keep the totals: 3 files in all and 200 bytes uploaded.
  book.CountUploaded(2, 200);
  book.Forget("/photos/a.jpg");
  book.Forget("/photos/b.jpg");
  dlg->upload->StopUploadWorker();
  EXPECT_EQ(dlg->queue->book().count(), 3);
  EXPECT_EQ(dlg->queue->book().uploadedBytes(), 200u);

  book.Forget("/photos/c.jpg");
  dlg->upload->StopUploadWorker();
  EXPECT_EQ(dlg->queue->book().count(), 0);
  EXPECT_EQ(dlg->queue->book().bytes(), 0u);
  EXPECT_EQ(dlg->queue->book().uploadedCount(), 0);
  EXPECT_EQ(dlg->queue->book().uploadedBytes(), 0u);
}

TEST_F(UploadControlTest, AWorkerThatCannotStartIsReportedWithItsReason) {
  struct Row {
    int errnoValue;
    int shownNumber;
  };
  // EAGAIN does not go through SystemErrorNumber as EPERM does: for a thread start it is shown as
  // a lack of memory.
  const Row rows[] = {
      {EAGAIN, system_error::kNotEnoughMemory},  // the system's limit on threads
      {EPERM, SystemErrorNumber(EPERM)},
  };
  for (const Row& row : rows) {
    // Replaces the thread start with one that throws std::system_error, as the std::thread
    // constructor does when the system refuses a thread.
    dlg->upload->startThread = [&row](std::function<void()>) -> std::thread {
      throw std::system_error(row.errnoValue, std::generic_category());
    };
    EXPECT_FALSE(dlg->upload->StartUploadRun());
    EXPECT_EQ(JournalTexts().back(),
              "Ошибка при создании процесса загрузки. Причина: " + SystemErrorText(row.shownNumber))
        << row.errnoValue;
    EXPECT_FALSE(dlg->upload->WorkerExists());
    EXPECT_EQ(page.elements["StartUpload"].className, "StartEnabled");
  }
}

TEST_F(UploadControlTest, AfterAFailureEscapesAPausingHandlerAStopEndsTheWorkerAtOnce) {
  // Set before the stop and compared with the elapsed time below, so a stop that waits out the
  // whole limit fails the test.
  dlg->upload->stopWaitLimit = 3s;
  StartFakeRun([this](RunState& run) {
    UntilStopped(run);
    // The worker's last posts after a stop, each under the queue-file lock.
    std::lock_guard post(dlg->upload->queueFiles);
  });
  page.Add("picture").attributes["alt"] = "/photos/a.jpg";
  // The zoom handler pauses the worker and then reads the page. This exception leaves the handler
  // midway, and the pause has to be undone on that path too, or the worker blocks on queueFiles.
  page.onRead = [](const std::string&) { throw std::runtime_error("the page went away"); };
  ClickedElement zoom;
  zoom.className = "ZoomButton";
  zoom.attributes["imgid"] = "picture";
  EXPECT_THROW(dlg->DispatchClick(zoom), std::runtime_error);
  page.onRead = nullptr;

  const auto start = std::chrono::steady_clock::now();
  dlg->upload->StopUploadWorker();
  // A worker that did not end within the limit is moved to lateWorkers.
  const bool stuck = !dlg->upload->lateWorkers.empty();
  if (stuck)
    dlg->upload->ResumeWorker();  // lets the worker end so that the fixture can
  EXPECT_FALSE(stuck);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

}  // namespace
}  // namespace ostrel::test
