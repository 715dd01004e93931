#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "dlg_fixture.h"
#include "loopback_listener.h"
#include "ui/page_call.h"
#include "upload/run_state.h"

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
    auto run = std::make_shared<RunState>(++dlg->upload.lastRunId, &dlg->messages);
    dlg->upload.run = run;
    dlg->upload.worker = std::thread([run, body, this] {
      body(*run);
      dlg->messages.Post({WM_UPLOAD_FINISHED, 0, run->id(), std::nullopt});
      run->MarkEnded();
    });
    return run;
  }
  static void UntilStopped(RunState& run) {
    while (!run.StopRequested())
      run.WaitEnded(1ms);
  }
  // A loopback connection whose far end never sends: a read on it blocks until it is cut.
  int BlockingSocket(RunState& run) {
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
  dlg->OnStartUpload(nullptr);
  EXPECT_NE(JournalBytes().find("\tДля загрузки изображений необходима авторизация\r\n"),
            std::string::npos);
  EXPECT_EQ(page.elements["Auth"].clicks, 1);
  EXPECT_FALSE(dlg->WorkerExists());
  EXPECT_EQ(page.elements["StartUpload"].className, "StartEnabled");
  EXPECT_EQ(Calls(ShowProgressCall()), 0u);
}

TEST_F(UploadControlTest, AStartWhileARunIsUnderWayOnlySaysSo) {
  StartFakeRun(UntilStopped);
  dlg->OnStartUpload(nullptr);
  EXPECT_NE(JournalBytes().find("\tПроцесс загрузки уже работает.\r\n"), std::string::npos);
  EXPECT_EQ(page.elements["Auth"].clicks, 0);
  dlg->StopUploadWorker();
}

TEST_F(UploadControlTest, StopWaitsForTheWorkerAndSwitchesThePageBack) {
  page.elements["StartUpload"].className = "StartDisabled";
  page.elements["StopUpload"].className = "StopEnabled";
  shell.inhibited = true;
  const auto run = StartFakeRun(UntilStopped);
  dlg->StopUploadWorker();
  EXPECT_TRUE(run->Ended());
  EXPECT_FALSE(dlg->WorkerExists());
  EXPECT_FALSE(dlg->upload.worker.joinable());
  EXPECT_EQ(page.elements["StartUpload"].className, "StartEnabled");
  EXPECT_EQ(page.elements["StopUpload"].className, "StopDisabled");
  EXPECT_EQ(Calls(HideProgressCall()), 1u);
  EXPECT_FALSE(shell.inhibited);

  // Its finish, handled afterwards, changes nothing more than a stop while idle does.
  DrainMessages();
  EXPECT_FALSE(dlg->WorkerExists());
  EXPECT_EQ(Calls(HideProgressCall()), 2u);
  ASSERT_EQ(shell.notifications.size(), 1u);
  EXPECT_EQ(shell.notifications[0],
            "Загрузка изображений завершена: Загружено изображений: 0. Осталось в очереди: 0.");
}

TEST_F(UploadControlTest, AWorkerBlockedPastTheWaitHasItsConnectionsCut) {
  dlg->upload.stopWaitLimit = 200ms;
  std::atomic<ssize_t> readResult{1};
  std::atomic<bool> connected{false};
  const auto run = StartFakeRun([&](RunState& state) {
    const int fd = BlockingSocket(state);
    connected = true;
    char byte;
    readResult = ::recv(fd, &byte, 1, 0);  // ignores the stop, as a blocked transfer would
    state.sockets().Close(fd);
  });
  for (int i = 0; i < 5000 && !connected; ++i)
    run->WaitEnded(1ms);
  ASSERT_TRUE(connected);
  dlg->StopUploadWorker();
  EXPECT_FALSE(dlg->WorkerExists()) << "the UI side gives the run up";
  EXPECT_TRUE(run->sockets().IsCut());
  ASSERT_TRUE(run->WaitEnded(5s)) << "the cut ends the blocked read";
  EXPECT_EQ(readResult, 0);
  EXPECT_TRUE(run->StopRequested()) << "the late worker still sees its own stop";

  DrainMessages();  // its finish reaps it
  EXPECT_TRUE(dlg->upload.lateWorkers.empty());
  EXPECT_FALSE(dlg->upload.worker.joinable());
}

TEST_F(UploadControlTest, ALateWorkersFinishDoesNotEndANewerRun) {
  const auto newer = StartFakeRun(UntilStopped);
  dlg->messages.Post({WM_UPLOAD_FINISHED, 3, newer->id() - 1, std::nullopt});
  DrainMessages();
  EXPECT_TRUE(dlg->WorkerExists());
  EXPECT_FALSE(newer->StopRequested());
  EXPECT_EQ(Calls(HideProgressCall()), 0u);
  EXPECT_TRUE(shell.notifications.empty());

  dlg->messages.Post({WM_UPLOAD_FINISHED, 2, newer->id(), std::nullopt});
  DrainMessages();
  EXPECT_FALSE(dlg->WorkerExists());
  EXPECT_TRUE(newer->Ended());
  ASSERT_FALSE(shell.notifications.empty());
  EXPECT_NE(shell.notifications[0].find("Загружено изображений: 2."), std::string::npos);
}

TEST_F(UploadControlTest, TheSummaryCountersResetOnlyWhenNothingStaysQueued) {
  dlg->queuedCount = 3;
  dlg->queuedBytes = 300;
  dlg->uploadedCount = 2;
  dlg->uploadedBytes = 200;
  dlg->queueList = {"/photos/c.jpg"};
  dlg->StopUploadWorker();
  EXPECT_EQ(dlg->queuedCount, 3);
  EXPECT_EQ(dlg->uploadedBytes, 200u);

  dlg->queueList.clear();
  dlg->StopUploadWorker();
  EXPECT_EQ(dlg->queuedCount, 0);
  EXPECT_EQ(dlg->queuedBytes, 0u);
  EXPECT_EQ(dlg->uploadedCount, 0);
  EXPECT_EQ(dlg->uploadedBytes, 0u);
}

}  // namespace
}  // namespace ostrel::test
