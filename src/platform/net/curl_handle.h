#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
  void operator()(FILE* file) const { std::fclose(file); }
};

using CurlEasy = std::unique_ptr<CURL, CurlDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlDeleter>;
using CurlMime = std::unique_ptr<curl_mime, CurlDeleter>;
using CurlFile = std::unique_ptr<FILE, CurlDeleter>;  // a local file libcurl reads from

// The lines as a libcurl string list (headers, FTP commands); false when memory ran out.
bool MakeCurlList(const std::vector<std::string>& lines, CurlList& list);

// The limits every transfer of ours has: connecting may take `connectLimit`, and no byte
// moving for `noDataLimit` is a time-out.
void SetTimeLimits(CURL* handle, std::chrono::seconds connectLimit,
                   std::chrono::seconds noDataLimit);

// What the service sees as our User-Agent, on every HTTP request.
inline constexpr char kUserAgent[] = "rt-courier User Agent v1.5";

}  // namespace ostrel
