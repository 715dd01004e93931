/*
 * Translates libcurl results into the internet error numbers that the journal shows, folding many
 * curl codes into a few numbers. The mapping sees only the curl code, so details such as a local
 * errno or the server's reply line have to travel beside it. Codes without a case of their own
 * share one general number.
 */
#include "platform/net/internet_error.h"

#include <curl/curl.h>

namespace ostrel {

// Both ends belong to the range: 12000 and 12174 are accepted, 11999 and 12175 are not.
bool IsInternetError(int number) {
  return number >= 12000 && number <= 12174;
}

int InternetErrorFromCurl(int curlCode) {
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK:
      return 0;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return kInternetUnrecognizedScheme;
    case CURLE_URL_MALFORMAT:
      return kInternetInvalidUrl;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return kInternetNameNotResolved;
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_INTERFACE_FAILED:
      return kInternetCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
      return kInternetTimeout;
    // Refusals that the server answered: its reply line goes with the number.
    case CURLE_REMOTE_ACCESS_DENIED:
    // A rejected login also lands here as 12003, not as kInternetIncorrectUserName, which this
    // mapping never yields.
    case CURLE_LOGIN_DENIED:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_PRET_FAILED:
      return kInternetExtendedError;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_GOT_NOTHING:
      return kInternetInvalidServerResponse;
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
      return kInternetConnectionAborted;
    case CURLE_RECV_ERROR:
      return kInternetConnectionReset;
    // A callback that aborts the transfer gives this code, so a stop seen while sending becomes
    // 12017.
    case CURLE_ABORTED_BY_CALLBACK:
      return kInternetOperationCancelled;
    case CURLE_OUT_OF_MEMORY:
      return kInternetOutOfHandles;
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_SETOPT_OPTION_SYNTAX:
      return kInternetInvalidOption;
    // Failed initialisation, local read and write errors and an overlong reply end up here as
    // 12004, as does a number that libcurl does not define.
    default:
      return kInternetInternalError;
  }
}

std::string CurlResultText(int curlCode) {
  return curl_easy_strerror(static_cast<CURLcode>(curlCode));
}

}  // namespace ostrel
