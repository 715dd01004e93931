// The window's hot paths against the real page bridge: an add and a progress message must not
// wait for the page, and their updates reach it batched, the latest summary winning.
#include <gtest/gtest.h>

#include "platform/text/local_time.h"
#include "queue/queue_controller.h"
#include "queue/queue_file.h"
#include "queue_fixture.h"
#include "recording_host.h"
#include "ui/bridge_page.h"
#include "upload/upload_controller.h"

namespace ostrel::test {
namespace {

class PageHotPathTest : public QueueFixture {
 protected:
  void SetUp() override {
    QueueFixture::SetUp();
    dlg->Attach(&bridge, &shell);
    // What the listener posts once the document is parsed.
    host.Post(R"({"facts":{"FilesSize":true}})");
  }
  void TearDown() override {
    dlg->Attach(nullptr, nullptr);
    QueueFixture::TearDown();
  }

  RecordingHost host;
  BridgePage bridge{host,
                    {[this](bool hold) { dlg->HoldEvents(hold); },
                     [this](const ClickedElement& e) { dlg->DispatchClick(e); }}};
};

TEST_F(PageHotPathTest, AnAddAndProgressMessagesMakeNoBlockingPageRead) {
  dlg->queue->AddImageFile(Image("IMG_0001.jpg"));
  dlg->upload->runStartTime = NowSeconds();
  for (int i = 0; i < 3; ++i)
    dlg->messages.Post(UploadProgressMessage{0, 100});
  DrainMessages();
  EXPECT_EQ(host.evaluations, std::vector<std::string>{});

  // One turn later: one script per world, one summary and one progress call, the latest.
  host.RunLater();
  ASSERT_EQ(host.runs.size(), 2u);
  const std::string& calls = host.runs[0].script;
  EXPECT_NE(calls.find("AppendImage( '1213012345_0.txt'"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("doProgress("), calls.rfind("doProgress(")) << calls;
  const std::string& summary = host.runs[1].script;
  EXPECT_NE(summary.find("'0 (300 b) файлов  из 1 "), std::string::npos) << summary;
  EXPECT_EQ(summary.find("e.innerHTML"), summary.rfind("e.innerHTML")) << summary;
}

TEST_F(PageHotPathTest, AFolderAndARestoreMakeNoBlockingPageRead) {
  for (int i = 0; i < 12; ++i)
    Image("folder/IMG_" + std::to_string(i) + ".jpg");
  dlg->queue->AddImageFolder(sandbox.Path("photos/folder"));
  Restart();
  dlg->Attach(&bridge, &shell);
  dlg->queue->RestoreQueue();
  dlg->queue->UpdateQueueSummary();
  host.RunLater();
  EXPECT_EQ(host.evaluations, std::vector<std::string>{});
  EXPECT_EQ(dlg->queue->book().count(), 12);
}

// Messages run between entries only every few hundred entries (or milliseconds), so each
// script carries many cards, not one.
TEST_F(PageHotPathTest, ARestoreSendsItsCardsInBatches) {
  constexpr int kEntries = 1000;
  const std::string bytes = QueueFileBytes(Image("a.jpg"));
  for (int i = 0; i < kEntries; ++i)
    WriteUpload("1_" + std::to_string(i) + ".txt", bytes);
  // The main loop: the bridge's flush is the waiting message.
  shell.waiting = [this] { return !host.later.empty(); };
  shell.onHandleMessage = [this] { host.RunLater(); };

  dlg->queue->RestoreQueue();
  host.RunLater();

  std::size_t cards = 0;
  for (const std::string& script : host.Scripts()) {
    for (auto at = script.find("AppendImage("); at != std::string::npos;
         at = script.find("AppendImage(", at + 1))
      ++cards;
  }
  EXPECT_EQ(cards, static_cast<std::size_t>(kEntries));
  EXPECT_LE(host.runs.size(), static_cast<std::size_t>(kEntries / 10)) << "scripts for the cards";
  EXPECT_GE(host.runs.size(), 2u) << "messages never ran during the restore";
}

}  // namespace
}  // namespace ostrel::test
