/*
 * Checks how a file error turns its number and path into a sentence, and how raising one from a
 * number behaves. Several numbers share one sentence, and a number without a sentence of its own
 * falls back to the unknown-error text. Describe also takes a limit on the length of what it
 * returns.
 */
#include "platform/files/file_error.h"

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

TEST(FileError, DescribesEachKindWithThePath) {
  struct Case {
    int number;
    const char* description;
  };
  const Case cases[] = {
      {2, "/p/a.jpg was not found."},
      {107, "/p/a.jpg was not found."},
      {3, "/p/a.jpg contains an invalid path."},
      {267, "/p/a.jpg contains an invalid path."},
      {4, "/p/a.jpg could not be opened because there are too many open files."},
      {5, "Access to /p/a.jpg was denied."},
      {80, "Access to /p/a.jpg was denied."},
      {11, "An invalid file handle was associated with /p/a.jpg."},
      {145, "/p/a.jpg could not be removed because it is the current directory."},
      {62, "/p/a.jpg could not be created because the directory is full."},
      {25, "Seek failed on /p/a.jpg"},
      {23, "A hardware I/O error was reported while accessing /p/a.jpg."},
      {997, "A hardware I/O error was reported while accessing /p/a.jpg."},
      {32, "A sharing violation occurred while accessing /p/a.jpg."},
      {33, "A locking violation occurred while accessing /p/a.jpg."},
      {112, "Disk full while accessing /p/a.jpg."},
      {39, "Disk full while accessing /p/a.jpg."},
      {38, "An attempt was made to access /p/a.jpg past its end."},
      {1, "An unknown error occurred while accessing /p/a.jpg."},
      {0x20000047, "An unknown error occurred while accessing /p/a.jpg."},
  };
  for (const Case& c : cases) {
    // The limit of 1023 is far above the length of these sentences, so none is cut here. The
    // number is printed because rows can share a description.
    EXPECT_EQ(FileError(c.number, "/p/a.jpg").Describe(1023), c.description) << c.number;
  }
}

TEST(FileError, CutsTheDescriptionToWholeCharacters) {
  const FileError error(2, "/фото/ё.jpg");
  EXPECT_EQ(error.Describe(1023), "/фото/ё.jpg was not found.");
  // The limit counts characters, not bytes: these three characters take five bytes in UTF-8, and a
  // cut after three bytes would leave only the slash and one letter.
  EXPECT_EQ(error.Describe(3), "/фо");
  EXPECT_EQ(error.Describe(0), "");
}

TEST(FileError, NumberZeroRaisesNothing) {
  EXPECT_NO_THROW(RaiseFileError(0, "/p/a.jpg"));
  try {
    RaiseFileError(11, "/u/1_0.txt");
    // Reached only if the call returns normally, which for a number other than zero is a failure.
    FAIL() << "no file error raised";
  } catch (const FileError& error) {
    EXPECT_EQ(error.number(), 11);
    EXPECT_EQ(error.path(), "/u/1_0.txt");
    EXPECT_EQ(error.kind(), FileErrorKind::kInvalidFile);
  }
}

}  // namespace
}  // namespace ostrel::test
