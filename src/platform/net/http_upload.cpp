#include "platform/net/http_upload.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "platform/files/sha256_digest.h"
#include "platform/net/curl_socket_hooks.h"

namespace ostrel {

std::size_t PieceReader::Read(char* buffer, std::size_t capacity) {
  if (stopRequested_ && stopRequested_())
    return kAbort;
  const std::size_t wanted = capacity < kPieceBytes ? capacity : kPieceBytes;
  const std::size_t got = std::fread(buffer, 1, wanted, file_);
  if (got == 0 && std::ferror(file_)) {
    error_ = errno ? errno : EIO;
    return kAbort;
  }
  if (feed_ && got > 0)
    feed_->Feed(buffer, got);
  return got;
}

bool PieceReader::Seek(long long offset, int origin) {
  std::clearerr(file_);
  return fseeko(file_, static_cast<off_t>(offset), origin) == 0;
}

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

std::size_t ReadPiece(char* buffer, std::size_t size, std::size_t count, void* reader) {
  const std::size_t got = static_cast<PieceReader*>(reader)->Read(buffer, size * count);
  return got == PieceReader::kAbort ? CURL_READFUNC_ABORT : got;
}

int SeekPiece(void* reader, curl_off_t offset, int origin) {
  return static_cast<PieceReader*>(reader)->Seek(offset, origin) ? CURL_SEEKFUNC_OK
                                                                 : CURL_SEEKFUNC_CANTSEEK;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  return curl_strnequal(text.c_str(), prefix, std::char_traits<char>::length(prefix)) != 0;
}

std::string Trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return {};
  text.erase(0, first);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.pop_back();
  return text;
}

// The reply as it arrives, and what the callbacks need.
struct Exchange {
  const HttpUploader::Options& options;
  HttpReply reply;
  bool sawContentType = false;
  bool tooLong = false;

  bool StopRequested() const { return options.stopRequested && options.stopRequested(); }
};

}  // namespace

struct HttpCallbacks {
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* state) {
    auto& exchange = *static_cast<Exchange*>(state);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
      // Each status line starts a new reply (a 100 Continue may come before the real one).
      exchange.reply.statusLine = line;
      exchange.reply.reason.clear();
      exchange.reply.contentType.clear();
      exchange.sawContentType = false;
      const auto code = line.find(' ');
      const auto reason = code == std::string::npos ? code : line.find(' ', code + 1);
      if (reason != std::string::npos)
        exchange.reply.reason = line.substr(reason + 1);
    } else if (StartsWithNoCase(line, "content-type:") && !exchange.sawContentType) {
      exchange.reply.contentType = Trimmed(line.substr(13));
      exchange.sawContentType = true;
    }
    return size * count;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* state) {
    auto& exchange = *static_cast<Exchange*>(state);
    const std::size_t bytes = size * count;
    if (exchange.reply.body.size() + bytes > exchange.options.maxReplyBytes) {
      exchange.tooLong = true;
      return 0;
    }
    exchange.reply.body.append(data, bytes);
    return exchange.StopRequested() ? 0 : bytes;
  }

  static int OnTransfer(void* state, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Exchange*>(state)->StopRequested() ? 1 : 0;
  }
};

HttpReply HttpUploader::Post(const HttpUploadRequest& request) {
  Exchange exchange{options_, {}};
  HttpReply& reply = exchange.reply;

  std::vector<std::unique_ptr<FILE, FileCloser>> files;
  std::vector<std::unique_ptr<PieceReader>> readers;
  for (const HttpFilePart& part : request.parts) {
    files.emplace_back(std::fopen(part.localPath.c_str(), "rbe"));
    if (!files.back()) {
      reply.curlCode = CURLE_READ_ERROR;
      reply.localErrno = errno;
      return reply;
    }
    readers.push_back(
        std::make_unique<PieceReader>(files.back().get(), options_.stopRequested, part.feed));
  }

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    reply.curlCode = CURLE_FAILED_INIT;
    return reply;
  }
  CURL* handle = curl.get();
  std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(handle));
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const std::string& header : request.headers) {
    curl_slist* grown = curl_slist_append(headers.get(), header.c_str());
    if (!grown) {
      reply.curlCode = CURLE_OUT_OF_MEMORY;
      return reply;
    }
    headers.release();
    headers.reset(grown);
  }
  for (std::size_t i = 0; i < request.parts.size(); ++i) {
    const HttpFilePart& part = request.parts[i];
    struct stat info {};
    if (fstat(fileno(files[i].get()), &info) != 0) {
      reply.curlCode = CURLE_READ_ERROR;
      reply.localErrno = errno;
      return reply;
    }
    curl_mimepart* mimePart = curl_mime_addpart(mime.get());
    curl_mime_name(mimePart, part.name.c_str());
    curl_mime_data_cb(mimePart, static_cast<curl_off_t>(info.st_size), &ReadPiece, &SeekPiece,
                      nullptr, readers[i].get());
    curl_mime_filename(mimePart, part.fileName.c_str());
    curl_mime_type(mimePart, part.contentType.c_str());
  }

  const long limit = static_cast<long>(options_.noDataLimit.count());
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, limit);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, limit);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &HttpCallbacks::OnHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HttpCallbacks::OnBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &HttpCallbacks::OnTransfer);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);
  if (options_.sockets)
    RouteSocketsThrough(handle, options_.sockets);

  reply.curlCode = curl_easy_perform(handle);
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
  for (const auto& reader : readers) {
    if (reader->error() != 0)
      reply.localErrno = reader->error();
  }
  if (exchange.tooLong)
    reply.curlCode = CURLE_FILESIZE_EXCEEDED;
  reply.stopped = reply.curlCode != CURLE_OK && reply.localErrno == 0 && exchange.StopRequested();
  return reply;
}

}  // namespace ostrel
