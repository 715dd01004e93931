/*
 * Checks the queue file helpers by themselves, without a dialog: writing a file, repairing text in
 * which the two halves of a surrogate pair were encoded apart, and turning a time into the number
 * that starts an entry name.
 */
#include "queue/queue_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/file_error.h"
#include "sandbox.h"

namespace ostrel {
namespace {

TEST(WriteQueueFile, WritesTheWholeFileUnderItsNameAndNothingElse) {
  test::Sandbox sandbox;
  const std::string path = sandbox.Path("1213012345_0.txt");
  WriteQueueFile(path, "/фото/IMG_1.JPG");
  EXPECT_EQ(sandbox.ReadFile("1213012345_0.txt"), "\xEF\xBB\xBF/фото/IMG_1.JPG\r\n");
  // A single name in the folder means that no temporary file is left beside the result.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.path()), {}), 1);
}

TEST(WriteQueueFile, AFailureIsAFileErrorOfTheQueueFile) {
  test::Sandbox sandbox;
  const std::string path = sandbox.Path("missing/1_0.txt");
  try {
    WriteQueueFile(path, "/a.jpg");
    // Reached only if nothing was thrown; without it a silent success would pass.
    FAIL() << "no file error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.path(), path);
    EXPECT_EQ(error.number(), 2);
  }
}

TEST(JoinSurrogatePairs, TurnsPairsOfHalvesIntoOneCharacterAndLeavesTheRest) {
  struct Row {
    const char* name;
    std::string in, out;
  };
  const Row rows[] = {
      {"pair", "a\xED\xA0\xBD\xED\xB8\x80z", "a\xF0\x9F\x98\x80z"},      // U+1F600
      {"highest pair", "\xED\xAF\xBF\xED\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
      {"ordinary UTF-8", "фото \xF0\x9F\x98\x80", "фото \xF0\x9F\x98\x80"},
      {"lone high half", "\xED\xA0\xBDz", "\xED\xA0\xBDz"},
      {"lone low half", "\xED\xB8\x80", "\xED\xB8\x80"},
      {"halves reversed", "\xED\xB8\x80\xED\xA0\xBD", "\xED\xB8\x80\xED\xA0\xBD"},
      {"cut short", "\xED\xA0\xBD\xED\xB8", "\xED\xA0\xBD\xED\xB8"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(JoinSurrogatePairs(row.in), row.out) << row.name;
}

TEST(EntryTimeText, IsTheLowThirtyTwoBitsAsASignedNumber) {
  EXPECT_EQ(EntryTimeText(1213012345), "1213012345");
  EXPECT_EQ(EntryTimeText(2147483647), "2147483647");
  // One past the largest signed value wraps: 2147483648 - 4294967296 = -2147483648.
  EXPECT_EQ(EntryTimeText(2147483648), "-2147483648");  // January 2038
  EXPECT_EQ(EntryTimeText((std::int64_t{1} << 32) + 7), "7");
}

}  // namespace
}  // namespace ostrel
