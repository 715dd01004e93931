/*
 * Turns a caught upload failure into one line of journal text, with an overload for each failure
 * type. The system and HTTP overloads start from the error numbers, then append what the system or
 * the server said, each such part cut to kTextLimit.
 */
#include "upload/upload_failure.h"

#include "platform/files/file_error.h"
#include "platform/files/system_error.h"
#include "platform/net/internet_error.h"
#include "platform/text/one_line.h"

namespace ostrel {

namespace {

constexpr std::size_t kTextLimit = 1024;

std::string Limited(std::string text) {
  if (text.size() > kTextLimit)
    text.resize(kTextLimit);
  return text;
}

}  // namespace

std::string FailureText(const SystemFailure& failure) {
  if (failure.number == 0)
    return {};
  std::string text = "Системная ошибка: " + std::to_string(failure.number);
  if (const std::string system = SystemErrorText(failure.number); !system.empty()) {
    text += "; " + Limited(system);
  }
  // The reply is added just for internet errors; with other numbers it is left out even when
  // present.
  if (IsInternetError(failure.number) && !failure.lastResponse.empty()) {
    text += "; " + Limited(failure.lastResponse);
  }
  return CrLfToSpace(text);
}

std::string FailureText(const HttpUploadFailure& failure) {
  // Client number 7, system number 0 and no message begin the text with "Ошибка загрузки: 7, 0,
  // NULL".
  std::string text = "Ошибка загрузки: " + std::to_string(failure.clientNumber) + ", " +
                     std::to_string(failure.systemNumber) + ", " +
                     (failure.message.empty() ? std::string("NULL") : failure.message);
  if (IsInternetError(failure.systemNumber) && !failure.lastResponse.empty()) {
    text += "; " + Limited(failure.lastResponse);
  }
  return CrLfAndLfToSpace(text);
}

std::string FailureText(const FileError& failure) {
  return CrLfToSpace("Ошибка при доступе к файлу для загрузки: " + failure.Describe(1023));
}

}  // namespace ostrel
