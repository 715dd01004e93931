/*
 * Translates errno values into the program's own error numbers, and those numbers into short
 * Russian texts. SystemErrorNumber looks in kErrnoMap and marks a value it does not find with
 * kErrnoBit, so that no errno is lost. SystemErrorText looks in kTexts and, for a marked number,
 * takes the errno out again and names it. Both tables are constant and searched from the top, so
 * the first matching row decides.
 */
#include "platform/files/system_error.h"

#include <cerrno>
#include <utility>

namespace ostrel {

using namespace system_error;

namespace {

struct ErrnoRow {
  int errnoValue;
  int number;
};

// Several errno values may share one number, so the way back is not unique: EMFILE and ENFILE both
// become 4. The two numberings overlap with different meanings. On Linux EACCES is 13 and becomes
// 5, while 13 as an error number is kInvalidData, so a plain errno must go through this table
// before its text is looked up.
constexpr ErrnoRow kErrnoMap[] = {
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {ENAMETOOLONG, kFilenameTooLong},
    {ELOOP, kCantResolveFilename},
    {EMFILE, kTooManyOpenFiles},
    {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},
    {EPERM, kAccessDenied},
    {EISDIR, kAccessDenied},
    {EROFS, kWriteProtect},
    {EBADF, kInvalidHandle},
    {ENOMEM, kNotEnoughMemory},
    {EXDEV, kNotSameDevice},
    {ENXIO, kNotReady},
    {ENODEV, kNotReady},
    {ENOMEDIUM, kNotReady},
    {EIO, kCrc},
    {ESPIPE, kSeek},
    {EBUSY, kSharingViolation},
    {ETXTBSY, kSharingViolation},
    {EWOULDBLOCK, kLockViolation},
    {EDEADLK, kLockViolation},
    {ENOLCK, kLockViolation},
    {EOPNOTSUPP, kNotSupported},
    {EEXIST, kFileExists},
    {EINVAL, kInvalidParameter},
    {EPIPE, kBrokenPipe},
    {ENOSPC, kDiskFull},
    {EDQUOT, kDiskFull},
    {ENOTEMPTY, kDirNotEmpty},
    {EFBIG, kFileTooLarge},
    {EINTR, kOperationAborted},
    {ECANCELED, kOperationAborted},
    {ETIMEDOUT, kTimeout},
};

// Every number that kErrnoMap can give has a text here; a new row there needs one too, or its text
// comes out empty. Some numbers, such as kInvalidData, kHandleEof and kBusy, come from no errno in
// that table and have a text for code that sets them directly.
constexpr std::pair<int, const char*> kTexts[] = {
    {kFileNotFound, "Не удается найти указанный файл."},
    {kPathNotFound, "Не удается найти указанный путь."},
    {kTooManyOpenFiles, "Открыто слишком много файлов."},
    {kAccessDenied, "Отказано в доступе."},
    {kInvalidHandle, "Неверный дескриптор."},
    {kNotEnoughMemory, "Недостаточно памяти."},
    {kInvalidData, "Недопустимые данные."},
    {kNotSameDevice, "Файл нельзя переместить на другой диск."},
    {kWriteProtect, "Носитель защищен от записи."},
    {kNotReady, "Устройство не готово."},
    {kCrc, "Ошибка ввода-вывода на устройстве."},
    {kSeek, "Не удается перейти к указанному месту файла."},
    {kSharingViolation, "Файл занят другим процессом."},
    {kLockViolation, "Файл или его часть заблокированы другим процессом."},
    {kHandleEof, "Достигнут конец файла."},
    {kNotSupported, "Операция не поддерживается."},
    {kFileExists, "Файл уже существует."},
    {kInvalidParameter, "Неверный параметр."},
    {kBrokenPipe, "Канал закрыт."},
    {kDiskFull, "Недостаточно места на диске."},
    {kDirNotEmpty, "Папка не пуста."},
    {kBusy, "Ресурс занят."},
    {kAlreadyExists, "Объект уже существует."},
    {kFilenameTooLong, "Слишком длинное имя файла."},
    {kFileTooLarge, "Файл слишком велик."},
    {kDirectory, "Неверное имя папки."},
    {kOperationAborted, "Операция прервана."},
    {kTimeout, "Время ожидания истекло."},
    {kCantResolveFilename, "Слишком много символических ссылок в пути."},
    {12001, "Исчерпаны дескрипторы интернет-соединений."},
    {12002, "Время ожидания ответа сервера истекло."},
    {12003, "Сервер вернул ошибку."},
    {12004, "Внутренняя ошибка интернет-соединения."},
    {12005, "Неверный адрес."},
    {12006, "Схема адреса не распознана или не поддерживается."},
    {12007, "Не удается найти сервер по имени."},
    {12008, "Не найден протокол для адреса."},
    {12009, "Неверный параметр соединения."},
    {12012, "Интернет-соединения закрываются."},
    {12013, "Неверное имя пользователя."},
    {12014, "Неверный пароль."},
    {12015, "Не удалось войти на сервер."},
    {12016, "Недопустимая операция."},
    {12017, "Операция отменена."},
    {12018, "Неверный тип дескриптора соединения."},
    {12019, "Неверное состояние дескриптора соединения."},
    {12028, "Элемент не найден на сервере."},
    {12029, "Не удается установить соединение с сервером."},
    {12030, "Соединение с сервером прервано."},
    {12031, "Соединение с сервером сброшено."},
    {12032, "Требуется повторить запрос."},
    {12037, "Срок действия сертификата сервера истек или еще не начался."},
    {12038, "Имя в сертификате сервера не совпадает с именем сервера."},
    {12044, "Сервер требует сертификат клиента."},
    {12045, "Сертификат сервера выдан недоверенным центром."},
    {12110, "Передача по FTP уже идет."},
    {12111, "Соединение FTP разорвано."},
    {12112, "Пассивный режим FTP недоступен."},
    {12150, "Заголовок HTTP не найден."},
    {12152, "Сервер вернул недопустимый ответ."},
    {12153, "Недопустимый заголовок HTTP."},
    {12156, "Перенаправление запроса не удалось."},
    {12157, "Ошибка защищенного канала."},
    {12175, "Ошибка защищенного соединения."},
};

}  // namespace

int SystemErrorNumber(int errnoValue) {
  if (errnoValue == 0)
    return kNone;
  for (const ErrnoRow& row : kErrnoMap) {
    if (row.errnoValue == errnoValue)
      return row.number;
  }
  // The bit keeps the value clear of the classic numbers. On Linux EMLINK is 31 and becomes
  // 0x2000001F; without the bit it would be read as error number 31. FileErrorKindOf has no row
  // for such numbers and gives kOther.
  return kErrnoBit | errnoValue;
}

int LastSystemError() {
  // errno holds only until another call changes it, so this must come straight after the failed
  // call, before any cleanup such as close.
  return SystemErrorNumber(errno);
}

std::string SystemErrorText(int number) {
  for (const auto& [known, text] : kTexts) {
    if (known == number)
      return text;
  }
  // Only numbers marked by SystemErrorNumber get this text; the low 16 bits are the errno, so
  // 0x2000001F is reported as 31. The bare bit carries no errno and is left out, and 0 ends with
  // the empty text below.
  if (number > kErrnoBit && number < (kErrnoBit | 0xFFFF)) {
    return "Системная ошибка с кодом errno " + std::to_string(number & 0xFFFF) + ".";
  }
  return {};
}

}  // namespace ostrel
