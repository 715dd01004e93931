/*
 * Answers the clicks of the history tab. The two list handlers read the history in pages, passing
 * the last row held as the start of the next read, and hand the gathered list to the page in one
 * call; the folder handler works only from the path on the clicked element. A missing history,
 * element or attribute ends a handler quietly, with the same 0 as success.
 */
#include "history/history_view.h"

#include <optional>
#include <string>
#include <vector>

#include "history/history_json.h"
#include "history/upload_history.h"
#include "loop/page.h"
#include "loop/page_call.h"
#include "loop/shell.h"
#include "platform/files/file_ops.h"

namespace ostrel {

namespace {

// A run id as the page hands it back: decimal digits only.
std::optional<std::int64_t> RunIdOf(const std::string& text) {
  // A 64-bit number holds any 18 digits, so stoll cannot overflow, and the digit check rules out
  // signs and spaces.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoll(text);
}

}  // namespace

int HistoryView::OnHistoryTab(const ClickedElement*) {
  UploadHistory* history = services_.history();
  if (!history || !services_.page().HasDocument())
    return 0;
  try {
    std::vector<RunRow> runs;
    // The cap is tested between reads: two full pages of 500 make 1000 and end the loop.
    while (runs.size() < kRunsListed) {
      std::vector<RunRow> page = history->Runs(kReadPage, runs.empty() ? nullptr : &runs.back());
      runs.insert(runs.end(), page.begin(), page.end());
      if (page.size() < kReadPage)
        break;
    }
    PageCall(services_.page(), ShowHistoryRunsCall(RunsJson(runs)));
  } catch (...) {
    // Out of memory: the tab stays as it was.
  }
  return 0;
}

int HistoryView::OnHistoryRun(const ClickedElement* element) {
  UploadHistory* history = services_.history();
  if (!history || !element || !services_.page().HasDocument())
    return 0;
  const std::optional<std::string> text = element->Attribute("runid");
  const std::optional<std::int64_t> runId = text ? RunIdOf(*text) : std::nullopt;
  if (!runId)
    return 0;
  try {
    std::vector<PhotoRow> photos;
    // Photos have no cap, unlike runs: 1200 of them take reads of 500, 500 and 200, and the short
    // page ends the loop. With exactly 500, a second, empty read ends it.
    for (;;) {
      std::vector<PhotoRow> page =
          history->PhotosOfRun(*runId, kReadPage, photos.empty() ? nullptr : &photos.back());
      photos.insert(photos.end(), page.begin(), page.end());
      if (page.size() < kReadPage)
        break;
    }
    PageCall(services_.page(), ShowHistoryPhotosCall(*text, PhotosJson(photos, PathExists)));
  } catch (...) {
  }
  return 0;
}

int HistoryView::OnOpenFolder(const ClickedElement* element) {
  if (!element)
    return 0;
  const std::optional<std::string> path = element->Attribute("path");
  // The path must be absolute, which also guarantees that the rfind below finds a slash.
  if (!path || path->empty() || path->front() != '/' || IsFolderOrUnreadable(*path))
    return 0;
  // "/photos/a.jpg" gives "/photos"; "/a.jpg" gives an empty string, which is replaced by the
  // root.
  const std::string folder = path->substr(0, path->rfind('/'));
  services_.shell().OpenWithDefaultProgram(folder.empty() ? "/" : folder);
  return 0;
}

}  // namespace ostrel
