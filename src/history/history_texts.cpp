/*
 * Builds the Russian journal sentences about the history database. Each public function puts a
 * path into fixed wording, and the two that take a result code draw on one shared list of reasons,
 * so a failure reads alike on opening and on writing.
 */
#include "history/history_texts.h"

#include <sqlite3.h>

namespace ostrel {

namespace {

// Expects a primary code: an extended one such as SQLITE_IOERR_READ (266) matches no case and is
// reported by its number. The reasons are fragments without a capital or a full stop, as the
// callers put them after a colon.
std::string ReasonOf(int code) {
  switch (code) {
    case SQLITE_FULL:
      return "диск заполнен";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
      return "нет доступа к файлу";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "база занята другой программой";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return "база повреждена";
    case SQLITE_MISMATCH:
      return "база создана более новой версией программы";
    case SQLITE_NOTFOUND:
      return "запуск не найден";
    case SQLITE_IOERR:
      return "ошибка чтения или записи";
    default:
      return "ошибка SQLite " + std::to_string(code);
  }
}

}  // namespace

std::string MovedAsideText(bool locked, const std::string& movedTo) {
  return std::string("База истории загрузок ") +
         (locked ? "занята другой программой" : "повреждена") + " и сохранена как " + movedTo +
         "; начата новая";
}

std::string NoHistoryText(const std::string& path, int code) {
  return "Историю загрузок не удалось открыть (" + path + "): " + ReasonOf(code) +
         "; загрузка идёт без неё";
}

std::string WriteFailedText(const std::string& path, int code) {
  return "Не удалось записать историю загрузок (" + path + "): " + ReasonOf(code);
}

}  // namespace ostrel
