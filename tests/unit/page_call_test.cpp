/*
 * Compares the script calls sent to the page character by character, including their uneven
 * spacing, since the expected texts are exact.
 */
#include "loop/page_call.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(PageCallText, EscapesEveryCharacterThatWouldEndOrBreakTheLiteral) {
  // The input holds one backslash, which comes out as two, while the real CR and LF become the
  // two-character escapes \r and \n.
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

}  // namespace
}  // namespace ostrel
