#pragma once

#include <string>
#include <vector>

#include "history/history_rows.h"

namespace ostrel::test {

// The first column of the first row of `sql` run on the SQLite file at `path` by a connection
// of its own; empty when there is none or it fails.
std::string SqliteScalar(const std::string& path, const std::string& sql);

// The first column of every row of `sql`, as text.
std::vector<std::string> SqliteColumn(const std::string& path, const std::string& sql);

// Runs fixed SQL on the file (created when missing); false when it fails.
bool SqliteExecute(const std::string& path, const std::string& sql);

// The digest coreutils' sha256sum prints for the file: an independent implementation.
std::string Sha256sumOf(const std::string& path);

// A photo as the program records it: size and time from the file, the SHA-256 fed by the
// preview decoder's reads, the thumbnail from its picture.
SentPhoto SentPhotoOf(const std::string& path, std::int64_t uploadedAt);

}  // namespace ostrel::test
