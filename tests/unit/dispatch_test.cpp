#include <gtest/gtest.h>

#include "dlg_fixture.h"

namespace ostrel::test {
namespace {

using DispatchTest = DlgFixture;

TEST_F(DispatchTest, PostedMessagesAreHandledInPostingOrderAndReportedHandled) {
  const auto first = dlg->messages.Post({WM_BLOCK_IMAGE, 0, 0, std::string("1_0.txt")});
  const auto second = dlg->messages.Post({WM_BLOCK_IMAGE, 1, 0, std::string("1_0.txt")});
  EXPECT_EQ(dlg->messages.HandledUpTo(), 0u);
  DrainMessages();
  EXPECT_EQ(dlg->messages.HandledUpTo(), second);
  EXPECT_LT(first, second);
  EXPECT_TRUE(dlg->messages.Empty());
}

TEST_F(DispatchTest, HeldEventsWaitUntilTheHoldEnds) {
  dlg->HoldEvents(true);
  dlg->messages.Post({WM_UPLOAD_FINISHED, 0, 0, std::nullopt});
  DrainMessages();
  EXPECT_FALSE(dlg->messages.Empty());
  dlg->HoldEvents(false);
  EXPECT_TRUE(dlg->messages.Empty());
}

}  // namespace
}  // namespace ostrel::test
