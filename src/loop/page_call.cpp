#include "loop/page_call.h"

#include <cmath>
#include <cstdio>

#include "loop/page.h"

namespace ostrel {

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
  return std::string("BlockImage( '") + (enable ? "enable" : "disable") + "', " + Quoted(imageId) +
         " )";
}

std::string DoProgressCall(double percent, const std::string& speed,
                           const std::string& finishTime) {
  char number[64];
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

std::string ShowNoticeCall(const std::string& text) {
  return "typeof ShowNotice === 'function' && ShowNotice( " + Quoted(text) + " )";
}

void PageCall(Page& page, const std::string& callText) {
  if (!page.HasDocument())
    return;
  page.RunScript(callText);
}

}  // namespace ostrel
