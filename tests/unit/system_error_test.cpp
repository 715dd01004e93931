/*
 * Checks two steps of error reporting: turning an errno into a journal number, and turning such a
 * number into a short Russian text. The two meet in the fallback case, where a number built from
 * an errno goes back into the text lookup.
 */
#include "platform/files/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace ostrel::test {
namespace {

TEST(SystemError, MapsErrnoToTheJournalNumbers) {
  // Errnos can share a number: EACCES and EPERM both give 5, ENOSPC and EDQUOT both 112, so the
  // mapping cannot be reversed.
  const std::pair<int, int> cases[] = {
      {0, 0},        {ENOENT, 2}, {ENOTDIR, 3},        {EMFILE, 4},  {EACCES, 5},
      {EPERM, 5},    {EBUSY, 32}, {EAGAIN, 33},        {EEXIST, 80}, {ENOSPC, 112},
      {EDQUOT, 112}, {EIO, 23},   {ENAMETOOLONG, 206},
  };
  for (const auto& [errnoValue, number] : cases) {
    EXPECT_EQ(SystemErrorNumber(errnoValue), number) << "errno " << errnoValue;
  }
  // An errno without a classic number keeps its value behind a marker bit and has a text.
  const int other = SystemErrorNumber(EPROTO);
  EXPECT_EQ(other, system_error::kErrnoBit | EPROTO);
  EXPECT_NE(SystemErrorText(other).find(std::to_string(EPROTO)), std::string::npos);
}

TEST(SystemError, HasAShortRussianTextForEveryNumberTheProgramShows) {
  for (int number : {2, 3, 4, 5, 32, 33, 80, 112, 12002, 12003, 12004, 12007, 12014, 12015, 12017,
                     12029, 12030, 12031, 12152}) {
    const std::string text = SystemErrorText(number);
    EXPECT_FALSE(text.empty()) << number;
    // A text has to fit on one line, so neither CR nor LF may occur in it.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << number;
  }
  EXPECT_EQ(SystemErrorText(2), "Не удается найти указанный файл.");
  EXPECT_EQ(SystemErrorText(12029), "Не удается установить соединение с сервером.");
  EXPECT_EQ(SystemErrorText(0), "");
  EXPECT_EQ(SystemErrorText(12199), "");
}

}  // namespace
}  // namespace ostrel::test
