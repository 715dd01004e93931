/*
 * Sorts network and system error numbers into a few failure kinds and supplies the words for each.
 * A switch maps the number to a kind; id, reason and advice then come from one constant table,
 * which is also searched backwards to turn an id into its kind. Callers can therefore carry a
 * kind, or its id as text, and look up the wording when they need it.
 */
#include "loop/failure_kind.h"

#include "platform/files/system_error.h"
#include "platform/net/internet_error.h"

namespace ostrel {

namespace {

// The pointers refer to string literals, so an id handed out stays valid for the whole run of the
// program.
struct KindTexts {
  FailureKind kind;
  const char* id;
  const char* reason;
  const char* advice;
};

// The order matters in one place: the first row is the fallback of TextsOf. A kind added without a
// row here would be worded as a missing connection.
constexpr KindTexts kTexts[] = {
    {FailureKind::kNoConnection, "no-connection", "нет связи с сервером",
     "Сервер не отвечает на подключение. Проверьте, что компьютер подключён к интернету; "
     "если связь есть, сервер может быть временно недоступен — загрузка повторится сама."},
    {FailureKind::kConnectionLost, "connection-lost", "связь с сервером прервалась",
     "Соединение оборвалось во время передачи. Неотправленные фотографии остались в очереди "
     "и будут отправлены при повторной попытке."},
    {FailureKind::kNameNotFound, "name-not-found", "адрес сервера не найден",
     "Имя сервера не удалось найти. Проверьте адрес сервера авторизации в настройках и "
     "подключение к интернету."},
    {FailureKind::kLoginRefused, "login-refused", "сервер не принял логин или пароль",
     "Проверьте логин и пароль и войдите ещё раз. Если они верны, обратитесь в службу "
     "поддержки."},
    {FailureKind::kTimeout, "timeout", "сервер перестал отвечать",
     "Сервер слишком долго не отвечал. Возможно, связь медленная или сервер перегружен — "
     "загрузка повторится сама."},
    {FailureKind::kServerError, "server-error", "ошибка на стороне сервера",
     "Сервер ответил ошибкой. Попробуйте позже; если ошибка повторяется, сообщите в службу "
     "поддержки текст из журнала."},
    {FailureKind::kFileError, "file-error", "не удалось прочитать файл",
     "Файл или папка недоступны: возможно, файл перемещён, удалён или открыт другой "
     "программой. Проверьте файл и добавьте его заново."},
    {FailureKind::kDiskFull, "disk-full", "на диске нет места",
     "На диске закончилось свободное место. Освободите место и повторите загрузку."},
    {FailureKind::kNotJpeg, "not-jpeg", "файл не является изображением JPEG",
     "Файл был заменён или повреждён и больше не является фотографией JPEG. Удалите его из "
     "очереди и добавьте нужный файл."},
};

const KindTexts& TextsOf(FailureKind kind) {
  for (const KindTexts& texts : kTexts) {
    if (texts.kind == kind)
      return texts;
  }
  return kTexts[0];
}

}  // namespace

// Network and system numbers share this switch, so the case constants must all differ or it will
// not compile. No number leads to kNotJpeg; that kind has to be set by whoever examines the file.
FailureKind FailureKindOfNumber(int number) {
  switch (number) {
    case kInternetCannotConnect:
      return FailureKind::kNoConnection;
    case kInternetConnectionAborted:
    case kInternetConnectionReset:
    // A system number, yet counted as a lost connection: without this case the default would most
    // likely blame a file.
    case system_error::kBrokenPipe:
      return FailureKind::kConnectionLost;
    case kInternetNameNotResolved:
      return FailureKind::kNameNotFound;
    case kInternetIncorrectUserName:
      return FailureKind::kLoginRefused;
    case kInternetTimeout:
    case system_error::kTimeout:
      return FailureKind::kTimeout;
    // Needs its own case, or the user would be told to check the photo instead of freeing space.
    case system_error::kDiskFull:
      return FailureKind::kDiskFull;
    default:
      // What has no case of its own is split in two: other internet errors count as the server's,
      // and the rest, unknown numbers included, as a file's.
      return IsInternetError(number) ? FailureKind::kServerError : FailureKind::kFileError;
  }
}

// Covers the kinds whose cause may pass without the user doing anything. kServerError is left out,
// in line with its advice to try again later.
bool IsRetryable(FailureKind kind) {
  return kind == FailureKind::kNoConnection || kind == FailureKind::kConnectionLost ||
         kind == FailureKind::kTimeout;
}

const char* FailureKindId(FailureKind kind) {
  return TextsOf(kind).id;
}

// The match is exact, case included: "timeout" gives kTimeout, "Timeout" gives nothing. An unknown
// or empty id yields nullopt, not the first-row fallback that TextsOf uses.
std::optional<FailureKind> FailureKindOfId(const std::string& id) {
  for (const KindTexts& texts : kTexts) {
    if (id == texts.id)
      return texts.kind;
  }
  return std::nullopt;
}

std::string FailureReason(FailureKind kind) {
  return TextsOf(kind).reason;
}

std::string FailureAdvice(FailureKind kind) {
  return TextsOf(kind).advice;
}

}  // namespace ostrel
