#pragma once

#include <string>

namespace ostrel {

// Error numbers of the internet library range (12000 to 12174) that the journal texts show.
enum InternetError : int {
  kInternetOutOfHandles = 12001,
  kInternetTimeout = 12002,
  kInternetExtendedError = 12003,  // the server refused; its last reply tells why
  kInternetInternalError = 12004,
  kInternetInvalidUrl = 12005,
  kInternetUnrecognizedScheme = 12006,
  kInternetNameNotResolved = 12007,
  kInternetInvalidOption = 12009,
  kInternetIncorrectUserName = 12013,
  kInternetOperationCancelled = 12017,
  kInternetCannotConnect = 12029,
  kInternetConnectionAborted = 12030,
  kInternetConnectionReset = 12031,
  kInternetInvalidServerResponse = 12152,
};

bool IsInternetError(int number);

// The internet error number for a libcurl result (a CURLcode); 0 for CURLE_OK.
int InternetErrorFromCurl(int curlCode);
// libcurl's own short English text for a result.
std::string CurlResultText(int curlCode);

}  // namespace ostrel
