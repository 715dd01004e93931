/*
 * Turns what a server sent back into text: the reason phrase, the content type and the decoded
 * bytes. The status line is picked out of header lines fed in one at a time, while the content
 * type is asked of the curl handle after the transfer. Its charset then decides whether reply
 * bytes are kept as UTF-8 or converted from a code page.
 */
#include "platform/net/http_reply.h"

#include <glib.h>

#include "platform/text/ascii.h"
#include "platform/text/code_page.h"

namespace ostrel {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

bool DeclaresUtf8(const std::optional<std::string>& contentType) {
  if (!contentType)
    return false;
  const auto charset = ContentTypeCharset(*contentType);
  return charset && (LowerAscii(*charset) == "utf-8" || LowerAscii(*charset) == "utf8");
}

}  // namespace

void HttpStatusLine::AddLine(std::string_view line) {
  line = Trimmed(line);
  if (line.substr(0, 5) != "HTTP/")
    return;
  text_ = std::string(line);
  reason_.clear();
  const std::size_t code = line.find(' ');
  // In "HTTP/1.1 404 Not Found" the two spaces are at 8 and 12, so the reason is "Not Found";
  // "HTTP/2 200" has no second space and leaves the reason empty.
  const std::size_t phrase = code == std::string_view::npos ? code : line.find(' ', code + 1);
  if (phrase != std::string_view::npos)
    reason_ = line.substr(phrase + 1);
}

std::optional<std::string> ReplyContentType(CURL* handle) {
  curl_header* header = nullptr;
  if (curl_easy_header(handle, "Content-Type", 0, CURLH_HEADER, -1, &header) != CURLHE_OK)
    return std::nullopt;
  // Copied, because libcurl owns the header and drops it when the handle is used again.
  return std::string(Trimmed(header->value));
}

std::optional<std::string> ContentTypeCharset(std::string_view contentType) {
  for (std::size_t semicolon = contentType.find(';'); semicolon != std::string_view::npos;
       semicolon = contentType.find(';', semicolon + 1)) {
    std::string_view parameter = Trimmed(contentType.substr(semicolon + 1));
    if (!StartsWithNoCase(parameter, "charset="))
      continue;
    std::string_view value = parameter.substr(8);
    // The parameter still runs to the end of the header, so any later ones are cut off here.
    value = value.substr(0, value.find(';'));
    value = Trimmed(value);
    if (value.size() >= 2 && value.front() == '"')
      value = value.substr(1, value.find('"', 1) - 1);
    if (value.empty())
      return std::nullopt;
    return std::string(value);
  }
  return std::nullopt;
}

bool IsTextReply(const std::optional<std::string>& contentType) {
  return contentType && StartsWithNoCase(*contentType, "text/");
}

std::string DecodeReplyText(const std::optional<std::string>& contentType, std::string_view bytes,
                            const std::string& codePage) {
  if (DeclaresUtf8(contentType) &&
      g_utf8_validate_len(bytes.data(), static_cast<gsize>(bytes.size()), nullptr)) {
    return std::string(bytes);
  }
  // An unknown code page gives the bytes back unchanged.
  return FromCodePage(bytes, codePage).value_or(std::string(bytes));
}

}  // namespace ostrel
