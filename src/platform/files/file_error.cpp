/*
 * Sorts error numbers into kinds and turns a failed file step into an exception that can describe
 * itself. RaiseFileError throws a FileError holding just the number and the path; the kind is
 * looked up in kKinds each time it is asked for. Describe takes the kind's sentence from the same
 * table, puts the path in and cuts the result to length.
 */
#include "platform/files/file_error.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace ostrel {

namespace {

struct KindRow {
  FileErrorKind kind;
  // An initializer_list only refers to its numbers; they live as long as the static table, but a
  // row built in a function and returned would lose them.
  std::initializer_list<int> numbers;
  const char* description;  // %1 stands for the path
};

// No number stands in two rows; if one did, the earlier row would win. A full disk (112) gives
// kDiskFull, an existing file (80) kAccessDenied. kOther has no row and is what both lookups fall
// back to.
const KindRow kKinds[] = {
    {FileErrorKind::kNotFound, {2, 6, 18, 107}, "%1 was not found."},
    {FileErrorKind::kBadPath,
     {3, 15, 17, 34, 52, 53, 55, 67, 70, 85, 111, 123, 124, 125, 144, 154, 161, 206, 208, 267},
     "%1 contains an invalid path."},
    {FileErrorKind::kTooManyOpenFiles,
     {4, 36, 68, 113},
     "%1 could not be opened because there are too many open files."},
    {FileErrorKind::kAccessDenied,
     {5, 12, 19, 29, 54, 58, 64, 65, 71, 80, 82, 86, 170, 183, 999},
     "Access to %1 was denied."},
    {FileErrorKind::kInvalidFile,
     {11, 26, 60, 66, 114, 182, 191, 193},
     "An invalid file handle was associated with %1."},
    {FileErrorKind::kCurrentDirectory,
     {16, 145},
     "%1 could not be removed because it is the current directory."},
    {FileErrorKind::kDirectoryFull, {62}, "%1 could not be created because the directory is full."},
    {FileErrorKind::kBadSeek, {24, 25, 27, 30, 131, 132}, "Seek failed on %1"},
    {FileErrorKind::kHardware,
     {20, 21, 22, 23, 57, 59, 88, 117, 995, 996, 997},
     "A hardware I/O error was reported while accessing %1."},
    {FileErrorKind::kSharingViolation, {32}, "A sharing violation occurred while accessing %1."},
    {FileErrorKind::kLockingViolation,
     {33, 108, 167},
     "A locking violation occurred while accessing %1."},
    {FileErrorKind::kDiskFull, {39, 112}, "Disk full while accessing %1."},
    {FileErrorKind::kEndOfFile, {38}, "An attempt was made to access %1 past its end."},
};

constexpr const char* kOtherDescription = "An unknown error occurred while accessing %1.";

const char* DescriptionOf(FileErrorKind kind) {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind)
      return row.description;
  }
  return kOtherDescription;
}

// The first `maxChars` characters of UTF-8 text (a character is cut whole or not at all).
std::string FirstCharacters(const std::string& text, std::size_t maxChars) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    // Only the first byte of a character counts, and the cut falls before the one that exceeds the
    // limit: "éa" with a limit of 1 stops at byte 2 and keeps both bytes of "é".
    if (!continuation && characters++ == maxChars)
      return text.substr(0, i);
  }
  return text;
}

}  // namespace

FileErrorKind FileErrorKindOf(int number) {
  for (const KindRow& row : kKinds) {
    if (std::find(row.numbers.begin(), row.numbers.end(), number) != row.numbers.end()) {
      return row.kind;
    }
  }
  return FileErrorKind::kOther;
}

FileError::FileError(int number, std::string path)
    : std::runtime_error("file error " + std::to_string(number)),
      number_(number),
      path_(std::move(path)) {}

std::string FileError::Describe(std::size_t maxChars) const {
  std::string text = DescriptionOf(kind());
  // Every description must contain "%1", or replace would throw on npos. The search runs before
  // the path goes in, so a "%1" within the path stays as it is.
  const std::size_t at = text.find("%1");
  text.replace(at, 2, path_);
  return FirstCharacters(text, maxChars);
}

void RaiseFileError(int number, const std::string& path) {
  if (number != 0)
    throw FileError(number, path);
}

}  // namespace ostrel
