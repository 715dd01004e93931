#pragma once

#include <string>

namespace ostrel {

// The journal texts of the history. `code` is a primary SQLite result code.

// The file was damaged (`locked` false) or held by someone else, and was moved to `movedTo`.
std::string MovedAsideText(bool locked, const std::string& movedTo);
// Neither the file nor a new one could be opened: the program goes on without a history.
std::string NoHistoryText(const std::string& path, int code);
// One write failed and was rolled back.
std::string WriteFailedText(const std::string& path, int code);

}  // namespace ostrel
