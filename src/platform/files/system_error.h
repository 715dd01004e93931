#pragma once

#include <string>

namespace ostrel {

// The error numbers the journal texts and the file error descriptions use: the classic
// system numbers (2 not found, 3 path not found, 5 access denied, 32 sharing violation,
// 80 exists, 112 disk full, ...); the 12000 range of the internet transfers is in
// internet_error.h.
namespace system_error {
constexpr int kNone = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kNotEnoughMemory = 8;
constexpr int kInvalidData = 13;
constexpr int kNotSameDevice = 17;
constexpr int kWriteProtect = 19;
constexpr int kNotReady = 21;
constexpr int kCrc = 23;
constexpr int kSeek = 25;
constexpr int kSharingViolation = 32;
constexpr int kLockViolation = 33;
constexpr int kHandleEof = 38;
constexpr int kNotSupported = 50;
constexpr int kFileExists = 80;
constexpr int kInvalidParameter = 87;
constexpr int kBrokenPipe = 109;
constexpr int kDiskFull = 112;
constexpr int kDirNotEmpty = 145;
constexpr int kBusy = 170;
constexpr int kAlreadyExists = 183;
constexpr int kFilenameTooLong = 206;
constexpr int kFileTooLarge = 223;
constexpr int kDirectory = 267;
constexpr int kOperationAborted = 995;
constexpr int kTimeout = 1460;
constexpr int kCantResolveFilename = 1921;
// An errno without a classic counterpart: this bit plus the errno value.
constexpr int kErrnoBit = 0x20000000;

}  // namespace system_error

// The error number of an errno value; 0 stays 0.
int SystemErrorNumber(int errnoValue);
// The error number of the calling thread's errno.
int LastSystemError();

// Our short Russian text for an error number; empty when we have none.
std::string SystemErrorText(int number);

}  // namespace ostrel
