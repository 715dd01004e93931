#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/curl_handle.h"

namespace ostrel {

class ReadFeed;
class SocketRegistry;

// A file part of a multipart/form-data body.
struct HttpFilePart {
  std::string name;
  std::string localPath;
  std::string fileName;  // bytes as they go into the part header
  std::string contentType;
  ReadFeed* feed = nullptr;  // receives the file's bytes as they are read for the body
};

struct HttpUploadRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::vector<HttpFilePart> parts;   // in this order
};

// What came of a POST: a libcurl result (CURLE_READ_ERROR with the errno when a part's file
// could not be read) and, when a reply arrived, its status, reason phrase, content type and
// body bytes.
struct HttpReply {
  int curlCode = 0;
  int localErrno = 0;
  bool stopped = false;  // ended early because a stop was asked
  long status = 0;
  std::string reason;
  std::optional<std::string> contentType;  // of the last reply; none when it had none
  std::string body;
  std::string statusLine;  // the last status line, as the server's last response
};

// Hands a file to libcurl in pieces of at most kPieceBytes, looking at the stop request
// before each piece, so a stop cuts the body short within one piece.
class PieceReader {
 public:
  static constexpr std::size_t kPieceBytes = 1024;
  static constexpr std::size_t kAbort = static_cast<std::size_t>(-1);

  PieceReader(FILE* file, const std::function<bool()>& stopRequested, ReadFeed* feed = nullptr)
      : file_(file), stopRequested_(stopRequested), feed_(feed) {}

  // The bytes put into `buffer`; 0 at the end; kAbort on a stop or a read error.
  std::size_t Read(char* buffer, std::size_t capacity);
  bool Seek(long long offset, int origin);
  int error() const { return error_; }

 private:
  FILE* file_;
  const std::function<bool()>& stopRequested_;
  ReadFeed* feed_;
  int error_ = 0;
};

// Multipart/form-data POSTs with our user agent over one libcurl handle, so that the posts of
// one uploader share one kept-alive connection (libcurl opens a new one only when the server
// has closed it). The reply is taken when it is complete by its length or its last chunk. A
// stop ends a post within one piece of the body (or at the next block of the reply); no
// data moving for `noDataLimit` is a time-out.
class HttpUploader {
 public:
  struct Options {
    SocketRegistry* sockets = nullptr;
    std::function<bool()> stopRequested;
    std::chrono::seconds noDataLimit{60};
    std::size_t maxReplyBytes = 16u << 20;  // a longer reply fails (CURLE_FILESIZE_EXCEEDED)
  };
  using Progress = std::function<void(std::int64_t sent, std::int64_t total)>;

  explicit HttpUploader(Options options);
  ~HttpUploader();
  HttpUploader(const HttpUploader&) = delete;
  HttpUploader& operator=(const HttpUploader&) = delete;

  HttpReply Post(const HttpUploadRequest& request);
  // Told the bytes of the body sent so far and the body's size, as a post moves.
  void SetProgress(Progress progress) { progress_ = std::move(progress); }

 private:
  Options options_;
  Progress progress_;
  CurlEasy curl_;
};

}  // namespace ostrel
