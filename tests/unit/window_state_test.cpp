/*
 * Checks that a window's size and maximized flag survive a save and reload, and that loading
 * replaces missing or unusable values one by one with those of a caller-supplied fallback.
 */
#include "app/window_state.h"

#include <gtest/gtest.h>

#include "sandbox.h"

namespace ostrel::test {
namespace {

// Differs in every field from the 900x640 maximized state saved below, so a load that merely
// returned the fallback would fail the round trip.
const WindowState kFallback{1100, 720, false};

TEST(WindowStateTest, WhatIsSavedComesBackAndTheFolderIsMade) {
  Sandbox sandbox;
  const std::string path = sandbox.Path("config/TALVERMARK/ostrel.window.conf");
  // Nothing here creates the nested folders first, so Save must; the assert stops the test before
  // it compares values never written.
  ASSERT_TRUE((WindowState{900, 640, true}).Save(path));
  const WindowState loaded = WindowState::Load(path, kFallback);
  EXPECT_EQ(loaded.width, 900);
  EXPECT_EQ(loaded.height, 640);
  EXPECT_TRUE(loaded.maximized);
}

struct StoredCase {
  const char* text;
  int width;
  int height;
  bool maximized;
};

TEST(WindowStateTest, MissingOrUnusableValuesKeepTheFallback) {
  // Fields fall back independently: width=800 alone gives 800x720. Numbers can be refused too, as
  // with width=10 and height=99999.
  const StoredCase cases[] = {
      {"", 1100, 720, false},
      {"[window]\nwidth=800\n", 800, 720, false},
      {"[window]\nwidth=abc\nheight=-5\nmaximized=perhaps\n", 1100, 720, false},
      {"[window]\nwidth=10\nheight=99999\n", 1100, 720, false},
      {"[other]\nwidth=800\nheight=600\nmaximized=true\n", 1100, 720, false},
      {"[window]\nwidth=640\nheight=480\nmaximized=true\n", 640, 480, true},
  };
  for (const StoredCase& row : cases) {
    Sandbox sandbox;
    sandbox.WriteFile("window.conf", row.text);
    const WindowState loaded = WindowState::Load(sandbox.Path("window.conf"), kFallback);
    // Printing the text identifies the failing row, since all rows share these lines.
    EXPECT_EQ(loaded.width, row.width) << row.text;
    EXPECT_EQ(loaded.height, row.height) << row.text;
    EXPECT_EQ(loaded.maximized, row.maximized) << row.text;
  }
}

TEST(WindowStateTest, NoFileGivesTheFallback) {
  Sandbox sandbox;
  const WindowState loaded = WindowState::Load(sandbox.Path("none.conf"), kFallback);
  EXPECT_EQ(loaded.width, kFallback.width);
  EXPECT_EQ(loaded.height, kFallback.height);
}

}  // namespace
}  // namespace ostrel::test
