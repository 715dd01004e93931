/*
 * Turns calls of the page's functions into script text, which PageCall then runs. The builders
 * only compose strings and touch no page, so their results can be compared as plain text. Text
 * arguments go through Quoted, while numbers and booleans are written bare. Functions that an
 * older template may lack are wrapped by Guarded; the others are called directly and fail in the
 * page when missing.
 */
#include "loop/page_call.h"

#include <cmath>
#include <cstdio>

#include "loop/page.h"

namespace ostrel {

// Works byte by byte, which is sound for UTF-8 because the bytes of a multi-byte character never
// equal these ASCII ones. The backslash has to be escaped as well: otherwise a text ending in one
// would swallow the closing quote.
std::string EscapeScriptText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\'':
        out += "\\'";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {
std::string Quoted(const std::string& text) {
  return "'" + EscapeScriptText(text) + "'";
}
}  // namespace

std::string AppendLogCall(const std::string& record) {
  return "AppendLog( " + Quoted(record) + " )";
}

std::string AppendImageCall(const std::string& imageId, const std::string& imagePath,
                            const std::string& previewUrl) {
  return "AppendImage( " + Quoted(imageId) + ", " + Quoted(imagePath) + ", " + Quoted(previewUrl) +
         " )";
}

std::string RemoveImageCall(const std::string& imageId) {
  return "RemoveImage( " + Quoted(imageId) + " )";
}

std::string BlockImageCall(bool enable, const std::string& imageId) {
  // The first argument is one of two fixed words, so it needs no escaping; the page gets it as a
  // text, not as a boolean.
  return std::string("BlockImage( '") + (enable ? "enable" : "disable") + "', " + Quoted(imageId) +
         " )";
}

std::string DoProgressCall(double percent, const std::string& speed,
                           const std::string& finishTime) {
  char number[64];
  // Rounds to a whole number, so 41.6 is sent as 42 and no locale's decimal comma can split the
  // argument in two.
  std::snprintf(number, sizeof number, "%.0f", percent);
  return std::string("doProgress( ") + number + ", " + Quoted(speed) + ", " + Quoted(finishTime) +
         ")";
}

std::string ShowProgressCall() {
  return "ShowProgress()";
}
std::string HideProgressCall() {
  return "HideProgress()";
}

namespace {

// "typeof F === 'function' && F( a, b )"
std::string Guarded(const std::string& function, const std::string& arguments) {
  // Both parts are pasted in unescaped, so the name must be a fixed one and the texts already
  // quoted. With no arguments "HideRetry" gives "typeof HideRetry === 'function' && HideRetry()";
  // typeof yields 'undefined' for an unknown name instead of throwing.
  const std::string call =
      function + (arguments.empty() ? std::string("()") : "( " + arguments + " )");
  return "typeof " + function + " === 'function' && " + call;
}

}  // namespace

std::string MarkSentBeforeCall(const std::string& imageId, const std::string& dateText) {
  return Guarded("MarkSentBefore", Quoted(imageId) + ", " + Quoted(dateText));
}

std::string ShowAddReportCall(int added, int notJpeg, int damaged, int sentBefore) {
  return Guarded("ShowAddReport", std::to_string(added) + ", " + std::to_string(notJpeg) + ", " +
                                      std::to_string(damaged) + ", " + std::to_string(sentBefore));
}

std::string ShowHistoryRunsCall(const std::string& jsonText) {
  // The JSON travels as a text literal that the page has to parse itself. Its own backslashes are
  // doubled here, so an escape such as \n inside a JSON string reaches the parser intact.
  return Guarded("ShowHistoryRuns", Quoted(jsonText));
}

std::string ShowHistoryPhotosCall(const std::string& runId, const std::string& jsonText) {
  return Guarded("ShowHistoryPhotos", Quoted(runId) + ", " + Quoted(jsonText));
}

std::string SetImageStateCall(const std::string& imageId, const std::string& state, int percent,
                              const std::string& reason, const std::string& details) {
  // The percent, reason and details are sent for whatever state is given, so the argument
  // positions stay fixed.
  return Guarded("SetImageState", Quoted(imageId) + ", " + Quoted(state) + ", " +
                                      std::to_string(percent) + ", " + Quoted(reason) + ", " +
                                      Quoted(details));
}

std::string ShowRunResultCall(const std::string& kind, std::int64_t sent, std::int64_t failed,
                              std::int64_t left) {
  return Guarded("ShowRunResult", Quoted(kind) + ", " + std::to_string(sent) + ", " +
                                      std::to_string(failed) + ", " + std::to_string(left));
}

std::string ShowRetryCall(std::int64_t seconds, int attempt) {
  return Guarded("ShowRetry", std::to_string(seconds) + ", " + std::to_string(attempt));
}

std::string HideRetryCall() {
  return Guarded("HideRetry", "");
}

std::string SetStatusKindCall(const std::string& kind) {
  return Guarded("SetStatusKind", Quoted(kind));
}

std::string SetLastLogKindCall(const std::string& kind) {
  return Guarded("SetLastLogKind", Quoted(kind));
}

std::string ShowFailureHelpCall(const std::string& kindId, const std::string& text) {
  return Guarded("ShowFailureHelp", Quoted(kindId) + ", " + Quoted(text));
}

std::string SetBusyCall(bool busy) {
  return Guarded("SetBusy", busy ? "true" : "false");
}

std::string ShowNoticeCall(const std::string& text) {
  return Guarded("ShowNotice", Quoted(text));
}

void PageCall(Page& page, const std::string& callText) {
  // A call made without a document is dropped, not kept for later, and the caller gets no sign of
  // it.
  if (!page.HasDocument())
    return;
  page.RunScript(callText);
}

}  // namespace ostrel
