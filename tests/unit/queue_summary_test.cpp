/*
 * Checks the queue summary line from its parts up to the page. The table tests call the size,
 * plural and joining functions directly and need no dialog. The fixture test fills the dialog's
 * own QueueBook, asks the queue controller to refresh, and reads the text back from the fake page.
 */
#include "queue/queue_summary.h"

#include <gtest/gtest.h>

#include "queue/queue_controller.h"
#include "queue_fixture.h"

namespace ostrel {
namespace {

TEST(SizeText, ChoosesTheUnitByStrictComparisonAndRoundsHalfUp) {
  struct Row {
    std::uint64_t bytes;
    const char* expected;
  };
  // A unit is left only when its limit is exceeded: 1024 stays in bytes and 1025 moves to Kb, and
  // 1048576 still reads as 1024.00 Kb.
  const Row rows[] = {
      {0, "(0 b)"},
      {1024, "(1024 b)"},
      {1025, "(1.00 Kb)"},
      {1152, "(1.13 Kb)"},  // 1.125 exactly: half up, where printf gives 1.12
      {302548, "(295.46 Kb)"},
      {1048576, "(1024.00 Kb)"},
      {1048577, "(1.00 Mb)"},
      {3670016, "(3.50 Mb)"},
      {9175040, "(8.75 Mb)"},
      {1179648, "(1.13 Mb)"},  // 1.125 Mb
      {std::uint64_t{5} << 40, "(5242880.00 Mb)"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(SizeText(row.bytes), row.expected) << row.bytes;
}

TEST(PluralWord, FollowsTheLastDigitAboveTen) {
  struct Row {
    std::uint32_t count;
    const char* expected;
  };
  // Above ten the last digit alone decides, so 11 reads like 21 and 12 like 22.
  const Row rows[] = {
      {0, " файлов "},  {1, " файл "},   {2, " файла "},  {4, " файла "},   {5, " файлов "},
      {10, " файлов "}, {11, " файл "},  {12, " файла "}, {15, " файлов "}, {20, " файлов "},
      {21, " файл "},   {22, " файла "}, {101, " файл "}, {104, " файла "},
  };
  for (const Row& row : rows)
    EXPECT_EQ(PluralWord(row.count), row.expected) << row.count;
}

TEST(QueueSummaryText, JoinsCountsSizesAndTheWord) {
  EXPECT_EQ(QueueSummaryText(2, 3670016, 5, 9175040), "2 (3.50 Mb) файла  из 5 (8.75 Mb)");
  // The word follows the first count, here 0, not the total of 3.
  EXPECT_EQ(QueueSummaryText(0, 0, 3, 500 + 2048 + 300000), "0 (0 b) файлов  из 3 (295.46 Kb)");
  EXPECT_EQ(QueueSummaryText(11, 11, 12, 12), "11 (11 b) файл  из 12 (12 b)");
}

class QueueSummaryPageTest : public test::QueueFixture {};

TEST_F(QueueSummaryPageTest, WritesTheOneFilesSizeElementOnly) {
  QueueBook& book = dlg->queue->book();
  book.Add("/photos/big.jpg", 1025);
  for (int i = 0; i < 10; ++i)
    book.Add("/photos/empty" + std::to_string(i) + ".jpg", 0);
  book.CountUploaded(1, 1024);
  dlg->queue->UpdateQueueSummary();
  EXPECT_EQ(Summary(), "1 (1024 b) файл  из 11 (1.00 Kb)");

  page.elements["FilesSize"].innerHtml = "old";
  // With two elements sharing the id, the refresh must leave the old text alone.
  page.elements["FilesSize"].count = 2;
  dlg->queue->UpdateQueueSummary();
  EXPECT_EQ(page.elements["FilesSize"].innerHtml, "old");
}

}  // namespace
}  // namespace ostrel
