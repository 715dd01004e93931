#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// A queue file names one queued image: the UTF-8 byte-order mark, the image's path and
// CR LF, nothing else.
std::string QueueFileBytes(const std::string& imagePath);

// Writes a queue file under a temporary name in the same folder, flushed and renamed into
// place, so a reader (or a restart after a crash) finds it whole or not at all. A FileError
// with the queue file's path when that fails.
void WriteQueueFile(const std::string& queueFilePath, const std::string& imagePath);

// The first line of a queue file (up to its first CR or LF), empty when it has none; the
// encoding comes from the byte-order mark, else the locale's charset. A FileError with the
// queue file's path when it cannot be opened.
std::string ReadQueueFileLine(const std::string& queueFilePath);
// A FileError numbered 11 with the queue file's path when the line is empty.
void RequireImagePath(const std::string& line, const std::string& queueFilePath);
// Both: the image path a queue file names.
std::string ReadQueueFileImagePath(const std::string& queueFilePath);

// UTF-8 in which a character beyond U+FFFF may have been written as two three-byte
// surrogate halves (as older queue files have it) turned into ordinary UTF-8.
std::string JoinSurrogatePairs(const std::string& text);

// The entry name's first part: the seconds since 1970 cut to their low 32 bits, as a signed
// decimal number.
std::string EntryTimeText(std::int64_t seconds);

// The path of the first queue file "<T>_<N>.txt" in the folder, N counting from 0, for which
// no file or folder of that name exists yet.
std::string FreeQueueFilePath(const std::string& uploadDir, std::int64_t seconds);

}  // namespace ostrel
