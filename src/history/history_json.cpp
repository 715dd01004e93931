/*
 * Writes history rows as JSON arrays by appending text, one object per row in the order given.
 * Text values pass through JsonString, which repairs and escapes them; numbers and booleans are
 * written bare.
 */
#include "history/history_json.h"

#include <cstdio>

#include "loop/page_address.h"
#include "platform/text/local_time.h"
#include "platform/text/valid_utf8.h"

namespace ostrel {

namespace {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : ValidUtf8(text)) {
    // Where char is signed, the bytes of a non-ASCII character are negative and would pass for
    // control characters in the test below.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

const char* ResultName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::kFinished:
      return "finished";
    case RunOutcome::kWithFailures:
      return "failed";
    // Both leave the switch for the shared return, which also catches a stored number that matches
    // no enumerator.
    case RunOutcome::kUnfinished:
    case RunOutcome::kStopped:
      break;
  }
  return "stopped";
}

const char* ProtocolName(HistoryProtocol protocol) {
  return protocol == HistoryProtocol::kHttp ? "HTTP" : "FTP";
}

}  // namespace

std::string RunsJson(const std::vector<RunRow>& runs) {
  std::string out = "[";
  for (const RunRow& run : runs) {
    // A size of 1 means only the bracket is there, so the first object gets no comma and no rows
    // give "[]".
    if (out.size() > 1)
      out += ",";
    out += "{\"id\":" + std::to_string(run.id) +
           ",\"date\":" + JsonString(FormatLocalTime(run.startedAt, "%d.%m.%Y %H:%M")) +
           ",\"result\":" + JsonString(ResultName(run.outcome)) +
           ",\"count\":" + std::to_string(run.sentCount) +
           ",\"bytes\":" + std::to_string(run.sentBytes) +
           ",\"protocol\":" + JsonString(ProtocolName(run.protocol)) + "}";
  }
  return out + "]";
}

std::string PhotosJson(const std::vector<PhotoRow>& photos,
                       const std::function<bool(const std::string& path)>& exists) {
  std::string out = "[";
  for (const PhotoRow& photo : photos) {
    if (out.size() > 1)
      out += ",";
    // The exists callback runs once per photo and must be set, since calling an empty
    // std::function throws.
    out += "{\"name\":" + JsonString(photo.name) + ",\"path\":" + JsonString(photo.path) +
           ",\"thumb\":" + JsonString(photo.hasThumbnail ? HistoryThumbnailUri(photo.id) : "") +
           ",\"exists\":" + (exists(photo.path) ? "true" : "false") + "}";
  }
  return out + "]";
}

}  // namespace ostrel
