#include "loop/page_call.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(PageCallText, EscapesEveryCharacterThatWouldEndOrBreakTheLiteral) {
  EXPECT_EQ(AppendLogCall("a'b\\c\r\nd"), "AppendLog( 'a\\'b\\\\c\\r\\nd' )");
}

TEST(PageCallText, MatchesTheCallTextsThePageExpects) {
  EXPECT_EQ(AppendImageCall("1_0.txt", "/p/a.jpg", "file:///u/1_0.txt.bmp"),
            "AppendImage( '1_0.txt', '/p/a.jpg', 'file:///u/1_0.txt.bmp' )");
  EXPECT_EQ(RemoveImageCall("1_0.txt"), "RemoveImage( '1_0.txt' )");
  EXPECT_EQ(BlockImageCall(false, "1_0.txt"), "BlockImage( 'disable', '1_0.txt' )");
  EXPECT_EQ(BlockImageCall(true, "1_0.txt"), "BlockImage( 'enable', '1_0.txt' )");
  EXPECT_EQ(DoProgressCall(50, "1.50 Mb/с", "12:00:02"),
            "doProgress( 50, '1.50 Mb/с', '12:00:02')");
  EXPECT_EQ(ShowProgressCall(), "ShowProgress()");
  EXPECT_EQ(HideProgressCall(), "HideProgress()");
}

TEST(PageCallText, CallsTheHistoryFunctionsOnlyWhenThePageHasThem) {
  EXPECT_EQ(MarkSentBeforeCall("1_0.txt", "12.12.2026"),
            "typeof MarkSentBefore === 'function' && MarkSentBefore( '1_0.txt', '12.12.2026' )");
  EXPECT_EQ(ShowAddReportCall(5, 1, 2, 3),
            "typeof ShowAddReport === 'function' && ShowAddReport( 5, 1, 2, 3 )");
  EXPECT_EQ(ShowHistoryRunsCall("[{\"id\":1}]"),
            "typeof ShowHistoryRuns === 'function' && ShowHistoryRuns( '[{\"id\":1}]' )");
  EXPECT_EQ(ShowHistoryPhotosCall("7", "[{\"name\":\"it's\\n\"}]"),
            "typeof ShowHistoryPhotos === 'function' && "
            "ShowHistoryPhotos( '7', '[{\"name\":\"it\\'s\\\\n\"}]' )");
}

}  // namespace
}  // namespace ostrel
