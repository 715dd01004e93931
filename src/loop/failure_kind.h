#pragma once

#include <optional>
#include <string>

namespace ostrel {

// What kind of trouble a failed step met, as a customer would put it. The journal keeps the
// exact text; the page shows the kind's short reason and what to do about it.
enum class FailureKind {
  kNoConnection,    // the server could not be reached
  kConnectionLost,  // the connection broke in the middle
  kNameNotFound,    // the server's name is unknown
  kLoginRefused,    // the server refused the login or the password
  kTimeout,         // the server stopped answering
  kServerError,     // the server answered, but with an error
  kFileError,       // a local file or folder could not be read or written
  kDiskFull,        // no room left on a disk
  kNotJpeg,         // the file is not (or no longer) a JPEG image
};

// The kind of a failure with an error number as the journal shows it: an internet error
// (12000 range) or a system error number.
FailureKind FailureKindOfNumber(int number);

// Connection trouble passes by itself: a run that ended with it is worth another try later.
bool IsRetryable(FailureKind kind);

// The kind's name for the page ("no-connection", "login-refused", ...).
const char* FailureKindId(FailureKind kind);
// The kind of an id that FailureKindId gave; none for any other text.
std::optional<FailureKind> FailureKindOfId(const std::string& id);
// A few words for a card ("нет связи с сервером").
std::string FailureReason(FailureKind kind);
// One or two sentences: what happened and what to do.
std::string FailureAdvice(FailureKind kind);

}  // namespace ostrel
