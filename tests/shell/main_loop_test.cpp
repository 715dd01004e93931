#include "shell/common/main_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

// The upload worker waits on its posts: their delivery goes ahead of work already waiting.
TEST(MainLoopTest, RunFirstGoesAheadOfWorkAskedForEarlierAndRunSoonKeepsItsOrder) {
  std::vector<std::string> ran;
  RunSoon([&] { ran.push_back("soon 1"); });
  RunSoon([&] { ran.push_back("soon 2"); });
  RunFirst([&] { ran.push_back("first"); });
  EXPECT_TRUE(IterateUntil([&] { return ran.size() == 3; }, 5000));
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "soon 1", "soon 2"}));
}

TEST(MainLoopTest, AThrowingStepDoesNotStopTheOnesAfterIt) {
  bool after = false;
  RunFirst([] { throw 1; });
  RunSoon([&] { after = true; });
  EXPECT_TRUE(IterateUntil([&] { return after; }, 5000));
}

}  // namespace
}  // namespace ostrel
