/*
 * Pulls the upload target and the error text out of a reply body. ReadUploadTarget searches for
 * each value separately from the start of the body, so one missing value does not stop the others.
 * A missing value and an empty one look the same to the caller, and judging whether the values
 * suffice is left to others.
 */
#include "auth/reply_scan.h"

#include "auth/base64.h"

namespace ostrel {

std::string ExtractElementText(const std::string& body, const std::string& opening,
                               const std::string& closing) {
  const std::size_t open = body.find(opening);
  if (open == std::string::npos)
    return {};
  const std::size_t start = open + opening.size();
  const std::size_t close = body.find(closing, start);
  if (close == std::string::npos)
    return {};
  return body.substr(start, close - start);
}

std::string ExtractAttribute(const std::string& body, const std::string& element,
                             const std::string& name) {
  const std::size_t marker = body.find(element);
  if (marker == std::string::npos)
    return {};
  // The equals sign and quote belong to the search text, so spaces around "=" or single quotes do
  // not match. With name "port", port="21" gives 21.
  const std::string lead = name + "=\"";
  const std::size_t found = body.find(lead, marker + element.size());
  if (found == std::string::npos)
    return {};
  const std::size_t start = found + lead.size();
  const std::size_t end = body.find('"', start);
  if (end == std::string::npos)
    return {};
  return body.substr(start, end - start);
}

UploadTarget ReadUploadTarget(const std::string& body, const std::string& codePage) {
  UploadTarget target;
  target.uid = ExtractElementText(body, "<UID>", "</UID>");
  target.aid = ExtractElementText(body, "<AID>", "</AID>");
  target.ftpHost = ExtractAttribute(body, "<FTP", "host");
  target.ftpPort = ExtractAttribute(body, "<FTP", "port");
  target.ftpLogin = ExtractAttribute(body, "<FTP", "login");
  target.ftpPassword = ExtractAttribute(body, "<FTP", "passwd");
  const std::string host = ExtractAttribute(body, "<HTTP", "host");
  const std::string port = ExtractAttribute(body, "<HTTP", "port");
  const std::string path = ExtractAttribute(body, "<HTTP", "path");
  const std::string login = ExtractAttribute(body, "<HTTP", "login");
  const std::string password = ExtractAttribute(body, "<HTTP", "passwd");
  target.httpUrl = "http://" + host + ":" + port + path;
  target.httpAuthorization = "Basic " + Base64Encode(login + ":" + password, codePage);
  return target;
}

std::string ReadErrorText(const std::string& body) {
  // The marker leaves out ">" so that a tag with attributes matches too. From <ERROR
  // code="5">Bad</ERROR> the first cut is ' code="5">Bad', and erasing through the first ">"
  // leaves "Bad".
  std::string text = ExtractElementText(body, "<ERROR", "</ERROR>");
  const std::size_t tagEnd = text.find('>');
  if (tagEnd != std::string::npos)
    text.erase(0, tagEnd + 1);
  return text;
}

}  // namespace ostrel
