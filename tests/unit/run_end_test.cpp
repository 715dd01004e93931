/*
 * Drives the end of an upload run through the real message queue and checks what follows on the
 * page, in notifications and in the journal. Tests leave files in the queue folder, post a
 * finished message for a made-up run, and drain the queue so the handlers run on the test's own
 * thread. Retries use real timers, so delays are either tens of milliseconds, to see them fire, or
 * minutes, to see them still waiting. The last two tests exercise DelayedPost alone, against a
 * bare MessageQueue.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/settings_form.h"
#include "auth/auth_controller.h"
#include "dlg_fixture.h"
#include "loop/delayed_post.h"
#include "loop/failure_kind.h"
#include "loop/page_call.h"
#include "loopback_listener.h"
#include "upload/run_state.h"
#include "upload/upload_controller.h"

namespace ostrel::test {
namespace {

using namespace std::chrono_literals;

// What the UI side makes of a run's end: the banner, the notification, the failure's help
// and the automatic retry.
class RunEndTest : public DlgFixture {
 protected:
  // The base set-up must come first because it creates the page and dialog changed here. The short
  // delays let a retry come due within a test.
  void SetUp() override {
    DlgFixture::SetUp();
    page.Add("StartUpload").className = "StartEnabled";
    page.Add("StopUpload").className = "StopDisabled";
    page.Add("Auth");
    dlg->upload->retries = RetrySchedule({20ms, 20ms, 20ms});
  }

  // Entries still in the queue folder.
  void LeaveQueued(int count) {
    // The names are fixed by the index, so a second call with the same count rewrites the same
    // files and does not add to them.
    for (int i = 0; i < count; ++i)
      std::ofstream(dlg->paths.uploadDir + "/1_" + std::to_string(i) + ".txt") << "x.jpg";
  }
  // A run whose worker has ended and posted `finished`.
  void FinishRun(UploadFinishedMessage finished) {
    // The controller is given this run and the message the same id, so the end is handled as that
    // of the current run and not of an older one.
    auto run = std::make_shared<RunState>(++dlg->upload->lastRunId, &dlg->messages);
    run->MarkEnded();
    dlg->upload->run = run;
    finished.runId = run->id();
    dlg->messages.Post(finished);
    DrainMessages();
  }
  static UploadFinishedMessage Finished(std::int64_t sent, std::int64_t failed, bool stopped,
                                        std::string kind) {
    return UploadFinishedMessage{sent, 0, failed, stopped, std::move(kind)};
  }
  // Counts journal entries that open an authorization, which every upload start writes. The
  // journal keeps earlier entries, so tests compare this with a count taken beforehand.
  std::size_t Starts() const {
    const auto texts = JournalTexts();
    return static_cast<std::size_t>(
        std::count(texts.begin(), texts.end(), "Начинаем процедуру авторизации"));
  }
  // Lets the retry's wait pass and its message be handled.
  void LetRetryWaitPass() {
    // Fifty sleeps of 5 ms give at least 250 ms, well past the 20 ms delays. Draining inside the
    // loop also handles messages that the retry itself posts.
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(5ms);
      DrainMessages();
    }
  }
};

TEST_F(RunEndTest, TheEndSaysWhatTheRunCameTo) {
  struct Row {
    const char* what;
    UploadFinishedMessage finished;
    int left;
    std::string notification, banner;
  } rows[] = {
      {"clean", Finished(3, 0, false, ""), 0,
       "Загрузка изображений завершена: Загружено изображений: 3. Осталось в очереди: 0.",
       ShowRunResultCall("finished", 3, 0, 0)},
      {"failures", Finished(1, 2, false, "not-jpeg"), 3,
       "Загрузка завершена с ошибками: Загружено изображений: 1. Не отправлено из-за ошибок: 2. "
       "Осталось в очереди: 3.",
       ShowRunResultCall("failed", 1, 2, 1)},
      {"stopped", Finished(1, 0, true, ""), 2,
       "Загрузка остановлена: Загружено изображений: 1. Осталось в очереди: 2.",
       ShowRunResultCall("stopped", 1, 0, 2)},
  };
  // The banner and the notification count the remainder differently. In the failures row 3 files
  // are left in the folder and the notification says 3, but the banner gets 3 - 2 = 1, since the
  // failed ones are shown separately.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The folder is emptied for each row because files of an earlier row would be counted as still
    // queued.
    std::filesystem::remove_all(dlg->paths.uploadDir);
    std::filesystem::create_directories(dlg->paths.uploadDir);
    LeaveQueued(row.left);
    shell.notifications.clear();
    page.scripts.clear();
    FinishRun(row.finished);
    ASSERT_EQ(shell.notifications.size(), 1u);
    EXPECT_EQ(shell.notifications[0], row.notification);
    EXPECT_EQ(page.CallsOf("ShowRunResult"), std::vector<std::string>{row.banner});
  }
}

TEST_F(RunEndTest, AFailedRunExplainsItsFailureInThePage) {
  FinishRun(Finished(0, 1, false, "disk-full"));
  EXPECT_EQ(page.CallsOf("ShowFailureHelp"),
            std::vector<std::string>{
                ShowFailureHelpCall("disk-full", FailureAdvice(FailureKind::kDiskFull))});
}

TEST_F(RunEndTest, OnlyConnectionTroubleWithEntriesLeftIsRetried) {
  struct Row {
    const char* what;
    UploadFinishedMessage finished;
    int left;
    bool retried;
  } rows[] = {
      {"connection lost", Finished(1, 1, false, "connection-lost"), 2, true},
      {"no connection", Finished(0, 0, false, "no-connection"), 2, true},
      {"time-out", Finished(0, 1, false, "timeout"), 1, true},
      {"refused login", Finished(0, 0, false, "login-refused"), 2, false},
      {"full disk", Finished(0, 1, false, "disk-full"), 2, false},
      {"rejected file", Finished(0, 1, false, "server-error"), 2, false},
      {"not a JPEG", Finished(0, 1, false, "not-jpeg"), 2, false},
      {"stopped", Finished(0, 1, true, "connection-lost"), 2, false},
      {"nothing left", Finished(2, 0, false, "connection-lost"), 0, false},
  };
  // A retry needs all three: a connection kind of failure, a run that was not stopped by the user,
  // and at least one file left. The last two rows have the right kind and each break one of the
  // other conditions.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(dlg->paths.uploadDir);
    std::filesystem::create_directories(dlg->paths.uploadDir);
    LeaveQueued(row.left);
    // Drops whatever the previous row left waiting, so a late start cannot be counted in this row.
    dlg->upload->CancelRetry();
    page.scripts.clear();
    const std::size_t starts = Starts();
    FinishRun(row.finished);
    // The retry is announced as soon as the end is handled, before its delay has passed.
    EXPECT_EQ(page.CallsOf("ShowRetry").size(), row.retried ? 1u : 0u);
    LetRetryWaitPass();
    EXPECT_EQ(Starts(), starts + (row.retried ? 1 : 0)) << "the retry is an ordinary start";
  }
}

TEST_F(RunEndTest, ThreeRetriesAreCountedThenThePageSaysItGaveUp) {
  dlg->upload->retries = RetrySchedule({20ms, 40ms, 60ms});
  LeaveQueued(1);
  // Each of the first three failures takes the next delay from the schedule; the fourth finds none
  // left and brings the final help text. Delays under a second are announced as 1 second.
  for (int i = 0; i < 4; ++i)
    FinishRun(Finished(0, 1, false, "connection-lost"));
  EXPECT_EQ(
      page.CallsOf("ShowRetry"),
      (std::vector<std::string>{ShowRetryCall(1, 1), ShowRetryCall(1, 2), ShowRetryCall(1, 3)}));
  const auto help = page.CallsOf("ShowFailureHelp");
  ASSERT_FALSE(help.empty());
  EXPECT_NE(help.back().find("Повторные попытки не помогли"), std::string::npos);
  EXPECT_FALSE(dlg->upload->RetryWaiting());
}

TEST_F(RunEndTest, StopCloseAndChangedQueueSettingsEndTheRetry) {
  ClickedElement nothing;
  const std::function<void()> ends[] = {
      [&] { dlg->upload->OnStopUpload(&nothing); },
      [&] { dlg->upload->OnRetryCancel(&nothing); },
      [&] { dlg->OnCancel(); },
      [&] {
        // The box is set to the opposite of the current setting, so the save is sure to be a
        // change.
        page.Add("use_http").checkState = dlg->form->settings.useHttp ? 0 : 1;
        dlg->upload->OnSaveConfig(&nothing);
      },
      [&] {
        page.Add("ftp_passive").checkState = dlg->form->settings.ftpPassive ? 0 : 1;
        dlg->upload->OnSaveConfig(&nothing);
      },
  };
  LeaveQueued(1);
  for (std::size_t i = 0; i < std::size(ends); ++i) {
    SCOPED_TRACE(i);
    // One of the cases closes the dialog, and the flag must be down again for the next case to get
    // its retry.
    dlg->services.closing = false;
    FinishRun(Finished(0, 1, false, "connection-lost"));
    ASSERT_TRUE(dlg->upload->RetryWaiting());
    const std::size_t starts = Starts();
    ends[i]();
    EXPECT_FALSE(dlg->upload->RetryWaiting());
    // Waiting past the delay shows that the pending message is gone too, not just the waiting
    // state.
    LetRetryWaitPass();
    EXPECT_EQ(Starts(), starts);
  }
}

TEST_F(RunEndTest, SavingUnchangedSettingsKeepsTheRetry) {
  // Five minutes cannot run out during the test, so a retry that is no longer waiting could only
  // have been cancelled by the save.
  dlg->upload->retries = RetrySchedule({std::chrono::minutes(5)});
  LeaveQueued(1);
  FinishRun(Finished(0, 1, false, "connection-lost"));
  ClickedElement nothing;
  dlg->upload->OnSaveConfig(&nothing);
  EXPECT_TRUE(dlg->upload->RetryWaiting());
}

TEST_F(RunEndTest, ARetryWhoseLoginFindsNoServerWaitsForTheNextOne) {
  // The first delay fires within the test and the second stays pending, where it can be observed;
  // five minutes are announced as 300 seconds.
  dlg->upload->retries = RetrySchedule({20ms, std::chrono::minutes(5)});
  // Nothing listens on this port, so the login fails to connect, which counts as connection
  // trouble.
  page.Add("authServer").value = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/";
  page.Add("authLogin").value = "demo";
  page.Add("authPassword").value = "demo";
  LeaveQueued(1);
  FinishRun(Finished(0, 1, false, "connection-lost"));
  LetRetryWaitPass();
  FinishAuthorization();
  EXPECT_EQ(page.CallsOf("ShowRetry"),
            (std::vector<std::string>{ShowRetryCall(1, 1), ShowRetryCall(300, 2)}));
  EXPECT_TRUE(dlg->upload->RetryWaiting());
  // A login that fails for a reason of its own is not tried again.
  dlg->upload->CancelRetry();
  dlg->upload->retries = RetrySchedule({20ms, std::chrono::minutes(5)});
  FinishRun(Finished(0, 1, false, "connection-lost"));
  // The address is blanked while the retry is still waiting, so its login is the one that meets
  // the empty value.
  page.elements["authServer"].value = "";
  LetRetryWaitPass();
  FinishAuthorization();
  EXPECT_FALSE(dlg->upload->RetryWaiting());
}

TEST_F(RunEndTest, ANewRunShowsEveryQueuedCardWaitingAgain) {
  LeaveQueued(2);
  dlg->upload->StartUploadRun();
  // The cards are sent as one script with each call ended by a semicolon and a line break, so the
  // whole text is compared and must occur exactly once.
  const std::string waiting = SetImageStateCall("1_0.txt", "waiting", 0, "", "") + ";\n" +
                              SetImageStateCall("1_1.txt", "waiting", 0, "", "") + ";\n";
  EXPECT_EQ(std::count(page.scripts.begin(), page.scripts.end(), waiting), 1);
  // Ends the worker before the fixture and its folders go away.
  dlg->upload->StopUploadWorker();
}

TEST_F(RunEndTest, RetryNowStartsAtOnce) {
  // With so long a delay, the extra start can only come from the click.
  dlg->upload->retries = RetrySchedule({std::chrono::minutes(5)});
  LeaveQueued(1);
  FinishRun(Finished(0, 1, false, "connection-lost"));
  const std::size_t starts = Starts();
  ClickedElement nothing;
  dlg->upload->OnRetryNow(&nothing);
  EXPECT_EQ(Starts(), starts + 1);
  EXPECT_FALSE(dlg->upload->RetryWaiting());
}

TEST(DelayedPostTest, PostsOnceAfterItsDelayAndNeverAfterACancel) {
  MessageQueue messages;
  DelayedPost later(messages);
  later.Schedule(10ms, RetryDueMessage{1});
  EXPECT_TRUE(later.Waiting());
  // Polls for at least two seconds at most times on a slow machine, but leaves as soon as the
  // message arrives.
  for (int i = 0; i < 400 && messages.Empty(); ++i)
    std::this_thread::sleep_for(5ms);
  auto taken = messages.Take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->second.as<RetryDueMessage>()->attempt, 1);
  EXPECT_FALSE(later.Waiting());

  later.Schedule(30ms, RetryDueMessage{2});
  later.Cancel();
  // Sleeps for twice the cancelled delay, so a message that survived the cancel would have
  // arrived.
  std::this_thread::sleep_for(60ms);
  EXPECT_TRUE(messages.Empty());
}

TEST(DelayedPostTest, ACancelEndsALongWaitAtOnce) {
  MessageQueue messages;
  // The clock starts outside the inner block so that the time spent in the destructor is measured
  // as well.
  const auto start = std::chrono::steady_clock::now();
  {
    DelayedPost later(messages);
    later.Schedule(std::chrono::hours(1), RetryDueMessage{1});
  }  // the destructor cancels and joins
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(messages.Empty());
}

}  // namespace
}  // namespace ostrel::test
