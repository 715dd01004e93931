#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

class Page;

// The page's script functions, called through one place that writes every text argument as
// a single-quoted script literal (backslash, apostrophe, CR and LF escaped), so the page
// receives the text unchanged and no text can run as script.
std::string EscapeScriptText(const std::string& text);

std::string AppendLogCall(const std::string& record);
std::string AppendImageCall(const std::string& imageId, const std::string& imagePath,
                            const std::string& previewUrl);
std::string RemoveImageCall(const std::string& imageId);
std::string BlockImageCall(bool enable, const std::string& imageId);
std::string DoProgressCall(double percent, const std::string& speed, const std::string& finishTime);
std::string ShowProgressCall();
std::string HideProgressCall();
// A short message shown over the page for a while (a file that could not be opened).
std::string ShowNoticeCall(const std::string& text);

// Calls of the newer page functions: each runs only when the page has the function, so an
// older page template ignores it.
std::string MarkSentBeforeCall(const std::string& imageId, const std::string& dateText);
std::string ShowAddReportCall(int added, int notJpeg, int damaged, int sentBefore);
std::string ShowHistoryRunsCall(const std::string& jsonText);
std::string ShowHistoryPhotosCall(const std::string& runId, const std::string& jsonText);
std::string SetImageStateCall(const std::string& imageId, const std::string& state, int percent,
                              const std::string& reason, const std::string& details);
// `kind`: "finished", "failed" or "stopped".
std::string ShowRunResultCall(const std::string& kind, std::int64_t sent, std::int64_t failed,
                              std::int64_t left);
std::string ShowRetryCall(std::int64_t seconds, int attempt);
std::string HideRetryCall();
// `kind`: "error", "success" or "info".
std::string SetStatusKindCall(const std::string& kind);
std::string SetLastLogKindCall(const std::string& kind);
std::string ShowFailureHelpCall(const std::string& kindId, const std::string& text);
// The login waits for its answer: its button and the start button are disabled meanwhile.
std::string SetBusyCall(bool busy);

// Runs a call text in the page; skipped without a document.
void PageCall(Page& page, const std::string& callText);

}  // namespace ostrel
