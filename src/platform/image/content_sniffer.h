#pragma once

#include <string>

struct magic_set;

namespace ostrel {

// Finds a file's content type from its first 256 bytes (libmagic). One sniffer serves one
// thread at a time.
class ContentSniffer {
 public:
  ContentSniffer();
  ~ContentSniffer();
  ContentSniffer(const ContentSniffer&) = delete;
  ContentSniffer& operator=(const ContentSniffer&) = delete;

  // "application/octet-stream" when nothing is found or the file cannot be read.
  std::string TypeOfFile(const std::string& path);
  std::string TypeOfBytes(const std::string& bytes);

 private:
  ::magic_set* magic_ = nullptr;
};

}  // namespace ostrel
