#pragma once

#include <stdexcept>
#include <string>

namespace ostrel {

class FileError;

// A failed internet or system step of an upload: an error number (0: a stop, which is not
// reported) and the server's last reply of that step.
class SystemFailure : public std::runtime_error {
 public:
  explicit SystemFailure(int number, std::string lastResponse = {})
      : std::runtime_error("system failure"),
        number(number),
        lastResponse(std::move(lastResponse)) {}
  int number;
  std::string lastResponse;
};

// A failure of the HTTP client: its own error number, the system's (0 when none), its message
// and the server's last response.
class HttpUploadFailure : public std::runtime_error {
 public:
  HttpUploadFailure(int clientNumber, int systemNumber, std::string message,
                    std::string lastResponse = {})
      : std::runtime_error("http client failure"),
        clientNumber(clientNumber),
        systemNumber(systemNumber),
        message(std::move(message)),
        lastResponse(std::move(lastResponse)) {}
  int clientNumber;
  int systemNumber;
  std::string message;  // empty: none
  std::string lastResponse;
};

// The journal texts of the failures, each on one line. Empty for a SystemFailure of 0.
std::string FailureText(const SystemFailure& failure);
std::string FailureText(const HttpUploadFailure& failure);
std::string FailureText(const FileError& failure);
inline constexpr const char* kUnknownFailureText = "Неопознанная ошибка.";

}  // namespace ostrel
