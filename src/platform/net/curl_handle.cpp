/*
 * Builds libcurl string lists from text lines and sets a handle's connection and silence limits.
 */
#include "platform/net/curl_handle.h"

namespace ostrel {

bool MakeCurlList(const std::vector<std::string>& lines, CurlList& list) {
  list.reset();
  for (const std::string& line : lines) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown)
      return false;
    // Append returns the head, which for a non-empty list is the pointer already held; reset
    // without release would free it.
    list.release();
    list.reset(grown);
  }
  return true;
}

void SetTimeLimits(CURL* handle, std::chrono::seconds connectLimit,
                   std::chrono::seconds noDataLimit) {
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectLimit.count()));
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(noDataLimit.count()));
}

}  // namespace ostrel
