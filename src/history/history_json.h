#pragma once

#include <functional>
#include <string>
#include <vector>

#include "history/history_rows.h"

namespace ostrel {

// The JSON texts the history view hands the page (ShowHistoryRuns, ShowHistoryPhotos). Text
// that is not UTF-8 is repaired first, so the page can always parse what it gets.

// [{"id", "date" (local "DD.MM.YYYY HH:MM"), "result" ("finished", "failed", "stopped"; a run
// the program's end cut short counts as stopped), "count", "bytes", "protocol"}, ...]
std::string RunsJson(const std::vector<RunRow>& runs);

// [{"name", "path", "thumb" (the thumbnail's page address, or ""), "exists"}, ...];
// `exists` tells whether the photo's file is still there.
std::string PhotosJson(const std::vector<PhotoRow>& photos,
                       const std::function<bool(const std::string& path)>& exists);

}  // namespace ostrel
