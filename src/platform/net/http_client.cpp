/*
 * Performs one HTTP GET on a fresh libcurl handle and turns the outcome into either a reply or a
 * failure. HttpGet fills the handle from the request, and while curl_easy_perform runs, the
 * callbacks gather the status line and body in a Transfer on its stack and poll the caller's
 * cancel function. An HTTP error status such as 404 is still a reply; failures are for transfers
 * that did not complete.
 */
#include "platform/net/http_client.h"

#include <curl/curl.h>

#include "platform/net/curl_handle.h"
#include "platform/net/curl_socket_hooks.h"
#include "platform/net/internet_error.h"

namespace ostrel {

namespace {

struct Transfer {
  HttpStatusLine statusLine;
  std::string body;
  std::size_t maxBodyBytes = 0;
  bool tooLarge = false;
};

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* state) {
  static_cast<Transfer*>(state)->statusLine.AddLine({data, size * count});
  return size * count;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* state) {
  auto& transfer = *static_cast<Transfer*>(state);
  const std::size_t bytes = size * count;
  // A chunk that would pass the limit is dropped whole: with a limit of 100 and 90 bytes held, 10
  // more fit and 20 end the transfer.
  if (transfer.body.size() + bytes > transfer.maxBodyBytes) {
    // libcurl reports the refusal as a write error, so this flag is what lets HttpGet name the
    // real cause.
    transfer.tooLarge = true;
    return 0;  // ends the transfer
  }
  transfer.body.append(data, bytes);
  return bytes;
}

int OnTransfer(void* request, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& cancelled = static_cast<const HttpGetRequest*>(request)->cancelled;
  return cancelled && cancelled() ? 1 : 0;
}

HttpClientFailure FailureOf(CURLcode code, const char* detail) {
  // libcurl may leave the error buffer empty, in which case the general text for the code is used.
  return {code, InternetErrorFromCurl(code),
          detail && *detail ? std::string(detail) : CurlResultText(code)};
}

}  // namespace

std::variant<HttpGetReply, HttpClientFailure> HttpGet(const HttpGetRequest& request) {
  CurlEasy curl(curl_easy_init());
  if (!curl)
    return FailureOf(CURLE_FAILED_INIT, nullptr);
  std::vector<std::string> lines = request.headers;
  if (request.bypassCache) {
    lines.push_back("Cache-Control: no-cache");
    lines.push_back("Pragma: no-cache");
  }
  CurlList headers;
  if (!MakeCurlList(lines, headers))
    return FailureOf(CURLE_OUT_OF_MEMORY, nullptr);

  Transfer transfer;
  transfer.maxBodyBytes = request.maxBodyBytes;
  char errors[CURL_ERROR_SIZE] = "";
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  // This turns away a reply whose announced length is too large before its body is read; OnBody
  // covers lengths that are not announced.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(request.maxBodyBytes));
  SetTimeLimits(handle, request.connectLimit, request.noDataLimit);
  // Zero means no limit to libcurl as well, so the default passes straight through.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(request.overallLimit.count()));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  if (request.cancelled) {
    // libcurl calls the progress function only with NOPROGRESS off.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnTransfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &request);
  }
  if (request.sockets)
    RouteSocketsThrough(handle, request.sockets);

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
  reply.reason = transfer.statusLine.reason();
  reply.contentType = ReplyContentType(handle);
  reply.body = std::move(transfer.body);
  return reply;
}

}  // namespace ostrel
