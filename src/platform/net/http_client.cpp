#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/net/internet_error.h"

namespace ostrel {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

struct Transfer {
  HttpReplyHead head;
  std::string body;
  std::size_t maxBodyBytes = 0;
  bool tooLarge = false;
};

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* state) {
  static_cast<Transfer*>(state)->head.AddLine({data, size * count});
  return size * count;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* state) {
  auto& transfer = *static_cast<Transfer*>(state);
  const std::size_t bytes = size * count;
  if (transfer.body.size() + bytes > transfer.maxBodyBytes) {
    transfer.tooLarge = true;
    return 0;  // ends the transfer
  }
  transfer.body.append(data, bytes);
  return bytes;
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

HttpClientFailure FailureOf(CURLcode code, const char* detail) {
  return {code, InternetErrorFromCurl(code),
          detail && *detail ? std::string(detail) : CurlResultText(code)};
}

}  // namespace

void HttpReplyHead::AddLine(std::string_view line) {
  line = Trimmed(line);
  if (line.substr(0, 5) == "HTTP/") {
    reason_.clear();
    contentType_.reset();
    const std::size_t code = line.find(' ');
    const std::size_t phrase = code == std::string_view::npos ? code : line.find(' ', code + 1);
    if (phrase != std::string_view::npos)
      reason_ = line.substr(phrase + 1);
  } else if (!contentType_ && StartsWithNoCase(line, "content-type:")) {
    contentType_ = std::string(Trimmed(line.substr(13)));
  }
}

std::optional<std::string> ContentTypeCharset(std::string_view contentType) {
  for (std::size_t semicolon = contentType.find(';'); semicolon != std::string_view::npos;
       semicolon = contentType.find(';', semicolon + 1)) {
    std::string_view parameter = Trimmed(contentType.substr(semicolon + 1));
    if (!StartsWithNoCase(parameter, "charset="))
      continue;
    std::string_view value = parameter.substr(8);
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

std::variant<HttpGetReply, HttpClientFailure> HttpGet(const HttpGetRequest& request) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl)
    return FailureOf(CURLE_FAILED_INIT, nullptr);
  std::unique_ptr<curl_slist, CurlDeleter> headers;
  std::vector<std::string> lines = request.headers;
  if (request.bypassCache) {
    lines.push_back("Cache-Control: no-cache");
    lines.push_back("Pragma: no-cache");
  }
  for (const std::string& line : lines) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown)
      return FailureOf(CURLE_OUT_OF_MEMORY, nullptr);
    headers.release();
    headers.reset(grown);
  }

  Transfer transfer;
  transfer.maxBodyBytes = request.maxBodyBytes;
  char errors[CURL_ERROR_SIZE] = "";
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(request.maxBodyBytes));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectLimit.count()));
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.noDataLimit.count()));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);

  const CURLcode result = curl_easy_perform(handle);
  if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    const std::string limit = std::to_string(request.maxBodyBytes);
    return HttpClientFailure{CURLE_FILESIZE_EXCEEDED,
                             InternetErrorFromCurl(CURLE_FILESIZE_EXCEEDED),
                             "The reply is longer than " + limit + " bytes"};
  }
  if (result != CURLE_OK)
    return FailureOf(result, errors);

  HttpGetReply reply;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
  reply.reason = transfer.head.reason();
  reply.contentType = transfer.head.contentType();
  reply.body = std::move(transfer.body);
  return reply;
}

}  // namespace ostrel
