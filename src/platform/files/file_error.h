#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace ostrel {

// How many characters of a file error's description a journal line or a message box shows.
inline constexpr std::size_t kMaxDescriptionChars = 1023;

// The groups of error numbers a file error falls into; each has its own description.
enum class FileErrorKind {
  kNotFound,
  kBadPath,
  kTooManyOpenFiles,
  kAccessDenied,
  kInvalidFile,
  kCurrentDirectory,
  kDirectoryFull,
  kBadSeek,
  kHardware,
  kSharingViolation,
  kLockingViolation,
  kDiskFull,
  kEndOfFile,
  kOther,
};

FileErrorKind FileErrorKindOf(int number);

// A failed step on a file: the error number (system_error.h) and the path exactly as the
// failing operation used it.
class FileError : public std::runtime_error {
 public:
  FileError(int number, std::string path);

  int number() const { return number_; }
  const std::string& path() const { return path_; }
  FileErrorKind kind() const { return FileErrorKindOf(number_); }

  // The English description of the kind with the path in it, cut to `maxChars` characters.
  std::string Describe(std::size_t maxChars) const;

 private:
  int number_;
  std::string path_;
};

// Throws a FileError unless `number` is 0.
void RaiseFileError(int number, const std::string& path);

}  // namespace ostrel
