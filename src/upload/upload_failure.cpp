#include "upload/upload_failure.h"

#include "journal/file_error.h"
#include "platform/internet_error.h"
#include "platform/system_error.h"

namespace ostrel {

namespace {

constexpr std::size_t kTextLimit = 1024;

std::string Limited(std::string text) {
  if (text.size() > kTextLimit)
    text.resize(kTextLimit);
  return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string JoinCrLf(std::string text) {
  ReplaceAll(text, "\r\n", " ");
  return text;
}

std::string FailureText(const SystemFailure& failure) {
  if (failure.number == 0)
    return {};
  std::string text = "Системная ошибка: " + std::to_string(failure.number);
  if (const std::string system = SystemErrorText(failure.number); !system.empty()) {
    text += "; " + Limited(system);
  }
  if (IsInternetError(failure.number) && !failure.lastResponse.empty()) {
    text += "; " + Limited(failure.lastResponse);
  }
  return JoinCrLf(std::move(text));
}

std::string FailureText(const HttpUploadFailure& failure) {
  std::string text = "Ошибка загрузки: " + std::to_string(failure.clientNumber) + ", " +
                     std::to_string(failure.systemNumber) + ", " +
                     (failure.message.empty() ? std::string("NULL") : failure.message);
  if (IsInternetError(failure.systemNumber) && !failure.lastResponse.empty()) {
    text += "; " + Limited(failure.lastResponse);
  }
  text = JoinCrLf(std::move(text));
  ReplaceAll(text, "\n", " ");
  return text;
}

std::string FailureText(const FileError& failure) {
  return JoinCrLf("Ошибка при доступе к файлу для загрузки: " + failure.Describe(1023));
}

}  // namespace ostrel
