/*
 * Runs the dialog's message queue and click dispatch on the test thread and checks when a handler
 * may run. Posted messages are handled when the fixture drains the queue, while a hold on events
 * keeps messages and clicks back until it is lifted. The later tests put a run in place and probe
 * the queue-file lock from a second thread. They show that a handler which pauses the worker keeps
 * that lock while it works and gives it up afterwards, even when it ends in an exception.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "queue/queue_controller.h"
#include "queue_fixture.h"
#include "upload/run_state.h"
#include "upload/upload_controller.h"

namespace ostrel::test {
namespace {

using DispatchTest = DlgFixture;

TEST_F(DispatchTest, PostedMessagesAreHandledInPostingOrderAndReportedHandled) {
  const auto first = dlg->messages.Post(BlockImageMessage{false, "1_0.txt"});
  const auto second = dlg->messages.Post(BlockImageMessage{true, "1_0.txt"});
  EXPECT_EQ(dlg->messages.HandledUpTo(), 0u);
  DrainMessages();
  // Draining moves the mark from 0 to the number Post returned for the last message, so a poster
  // can compare its own number with HandledUpTo to learn whether its message is done.
  EXPECT_EQ(dlg->messages.HandledUpTo(), second);
  EXPECT_LT(first, second);
  EXPECT_TRUE(dlg->messages.Empty());
}

TEST_F(DispatchTest, HeldEventsWaitUntilTheHoldEnds) {
  dlg->HoldEvents(true);
  dlg->messages.Post(UploadFinishedMessage{0, 0, 0, false, {}});
  DrainMessages();
  EXPECT_FALSE(dlg->messages.Empty());
  dlg->HoldEvents(false);
  EXPECT_TRUE(dlg->messages.Empty());
}

TEST_F(DispatchTest, AClickHeldDuringAReadOfTheRunningHandlerRunsOnlyAfterThatHandler) {
  page.Add("authLogin");
  page.Add("authPassword");
  ClickedElement open;
  open.className = "shellFile";
  open.innerText = "/photos/a.jpg";
  std::vector<std::string> openedDuringTheHandler;
  // Both hooks run inside the SaveConfig handler. The hold is lifted before that handler ends, yet
  // the click must stay queued: the list copied at the later authPassword read is still empty, and
  // a.jpg is there once DispatchClick has returned.
  page.onRead = [&](const std::string& id) {
    if (id == "authLogin") {  // a read that waits, and a click that arrives meanwhile
      dlg->HoldEvents(true);
      dlg->DispatchClick(open);
      dlg->HoldEvents(false);
    } else if (id == "authPassword") {
      openedDuringTheHandler = shell.opened;
    }
  };
  ClickedElement save;
  save.id = "SaveConfig";
  dlg->DispatchClick(save);
  EXPECT_TRUE(openedDuringTheHandler.empty());
  EXPECT_EQ(shell.opened, std::vector<std::string>{"/photos/a.jpg"});
}

// A run under way, without a worker thread: the pause then holds the queue-file lock.
class WorkerPauseTest : public QueueFixture {
 protected:
  void SetUp() override {
    QueueFixture::SetUp();
    dlg->upload->run = std::make_shared<RunState>(1, &dlg->messages);
  }
  void TearDown() override {
    // The run is dropped before the base fixture takes the dialog down.
    dlg->upload->run.reset();
    QueueFixture::TearDown();
  }
  // Asked from another thread, as the worker would.
  bool WorkerCouldTakeTheQueueFiles() {
    return std::async(std::launch::async,
                      [this] {
                        // With try_to_lock the probe returns at once instead of waiting for the
                        // handler that holds the lock. What it does take is released when the
                        // lambda ends, so asking leaves the lock as it was.
                        std::unique_lock hold(dlg->upload->queueFiles, std::try_to_lock);
                        return hold.owns_lock();
                      })
        .get();
  }
};

TEST_F(WorkerPauseTest, ADeleteHoldsTheWorkerStillWhileItWorksOnTheQueue) {
  dlg->queue->AddImageFile(Image("a.jpg"));
  ClickedElement remove;
  remove.className = "DeleteImage";
  remove.attributes["delfile"] = UploadNames().front();
  std::vector<bool> freeDuringTheDelete;
  page.onScript = [&](const std::string&) {
    freeDuringTheDelete.push_back(WorkerCouldTakeTheQueueFiles());
  };
  dlg->DispatchClick(remove);
  page.onScript = nullptr;
  // One entry for each script the delete ran, in order.
  EXPECT_EQ(freeDuringTheDelete, (std::vector<bool>{false, false}));  // journal, RemoveImage
  EXPECT_TRUE(WorkerCouldTakeTheQueueFiles());
}

TEST_F(WorkerPauseTest, AFailureEscapingAPausingHandlerLeavesNothingPausedOrHeld) {
  page.Add("picture").attributes["alt"] = "/photos/a.jpg";
  page.onRead = [](const std::string&) { throw std::runtime_error("the page went away"); };
  ClickedElement zoom;
  zoom.className = "ZoomButton";
  zoom.attributes["imgid"] = "picture";
  EXPECT_THROW(dlg->DispatchClick(zoom), std::runtime_error);
  page.onRead = nullptr;

  const bool workerFree = WorkerCouldTakeTheQueueFiles();
  if (!workerFree)
    dlg->upload->ResumeWorker();  // so that the fixture can end
  EXPECT_TRUE(workerFree);

  ClickedElement open;
  open.className = "shellFile";
  open.innerText = "/photos/b.jpg";
  // After the exception a click must still be held and then released as usual, which would fail if
  // the dispatcher still took the zoom handler to be running.
  dlg->HoldEvents(true);
  dlg->DispatchClick(open);
  dlg->HoldEvents(false);
  EXPECT_EQ(shell.opened, std::vector<std::string>{"/photos/b.jpg"});
}

}  // namespace
}  // namespace ostrel::test
