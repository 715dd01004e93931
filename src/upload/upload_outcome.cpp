/*
 * Turns the outcome of an upload step into its journal line. JournalText picks the wording by kind
 * and reads just the fields that kind fills, so number is a system error in one case and the HTTP
 * client's own in another. An empty result matters to the worker: it then reports no failure.
 */
#include "upload/upload_outcome.h"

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

std::string SystemText(int number, const std::string& lastReply) {
  // A system outcome numbered 0 gives no text and so goes unreported, like a stop.
  if (number == 0)
    return {};
  std::string text = "Системная ошибка: " + std::to_string(number);
  if (const std::string system = SystemErrorText(number); !system.empty())
    text += "; " + Limited(system);
  if (IsInternetError(number) && !lastReply.empty())
    text += "; " + Limited(lastReply);
  return CrLfToSpace(text);
}

std::string HttpClientText(const UploadOutcome& outcome) {
  std::string text = "Ошибка загрузки: " + std::to_string(outcome.number) + ", " +
                     std::to_string(outcome.systemNumber) + ", " +
                     (outcome.detail.empty() ? std::string("NULL") : outcome.detail);
  // The system number decides here, not the client's, so a reply is left out when the client
  // failed without an internet error.
  if (IsInternetError(outcome.systemNumber) && !outcome.lastReply.empty())
    text += "; " + Limited(outcome.lastReply);
  return CrLfAndLfToSpace(text);
}

constexpr const char* kFileFailurePrefix = "Ошибка при доступе к файлу для загрузки: ";

}  // namespace

std::string JournalText(const UploadOutcome& outcome) {
  using Kind = UploadOutcome::Kind;
  switch (outcome.kind) {
    case Kind::kDone:
    case Kind::kStopped:
    case Kind::kSkipped:
      return {};
    case Kind::kSystem:
      return SystemText(outcome.number, outcome.lastReply);
    case Kind::kHttpClient:
      return HttpClientText(outcome);
    case Kind::kFile:
      return CrLfToSpace(kFileFailurePrefix +
                         FileError(outcome.number, outcome.detail).Describe(kMaxDescriptionChars));
    case Kind::kNotJpeg:
      return CrLfToSpace(std::string(kFileFailurePrefix) + "файл \"" + outcome.detail +
                         "\" не является изображением JPEG.");
    // The text was composed by whoever made the outcome and is passed on unchanged, without the
    // line-break replacement.
    case Kind::kRejected:
      return outcome.detail;
    case Kind::kUnknown:
      return "Неопознанная ошибка.";
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return {};
}

}  // namespace ostrel
