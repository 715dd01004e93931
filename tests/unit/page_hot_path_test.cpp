// The window's hot paths against the real page bridge: an add and a progress message must not
// wait for the page, and their updates reach it batched, the latest summary winning.
#include <gtest/gtest.h>

#include "platform/text/local_time.h"
#include "queue/queue_controller.h"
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

}  // namespace
}  // namespace ostrel::test
