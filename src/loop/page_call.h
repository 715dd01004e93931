#pragma once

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

// Runs a call text in the page; skipped without a document.
void PageCall(Page& page, const std::string& callText);

}  // namespace ostrel
