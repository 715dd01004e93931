/*
 * Sends files as one multipart POST and gathers the reply, with a stop request able to end it from
 * several places. The constructor sets what all posts share on the curl handle; Post adds the URL,
 * headers, body and callback state of one request. During the transfer libcurl pulls the body
 * through PieceReader and pushes status line, reply bytes and progress into an Exchange on Post's
 * stack. Afterwards Post combines libcurl's result with the readers' errors and the Exchange to
 * tell a disk error, an overlong reply and a stop apart.
 */
#include "platform/net/http_upload.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "platform/files/sha256_digest.h"
#include "platform/net/curl_handle.h"
#include "platform/net/curl_socket_hooks.h"
#include "platform/net/http_reply.h"

namespace ostrel {

std::size_t PieceReader::Read(char* buffer, std::size_t capacity) {
  if (stopRequested_ && stopRequested_())
    return kAbort;
  const std::size_t wanted = capacity < kPieceBytes ? capacity : kPieceBytes;
  const std::size_t got = std::fread(buffer, 1, wanted, file_);
  // fread returns 0 both at the end and on failure; ferror tells which. The error must be nonzero,
  // since Post takes 0 to mean that the file was read without trouble, hence EIO when errno is
  // unset.
  if (got == 0 && std::ferror(file_)) {
    error_ = errno ? errno : EIO;
    return kAbort;
  }
  if (feed_ && got > 0)
    feed_->Feed(buffer, got);
  return got;
}

// Lets libcurl rewind a part when it has to send the body again. The end-of-file and error marks
// are cleared first, so the next Read judges only its own fread.
bool PieceReader::Seek(long long offset, int origin) {
  std::clearerr(file_);
  return fseeko(file_, static_cast<off_t>(offset), origin) == 0;
}

namespace {

std::size_t ReadPiece(char* buffer, std::size_t size, std::size_t count, void* reader) {
  const std::size_t got = static_cast<PieceReader*>(reader)->Read(buffer, size * count);
  return got == PieceReader::kAbort ? CURL_READFUNC_ABORT : got;
}

// CURL_SEEKFUNC_CANTSEEK, unlike a plain failure, leaves libcurl free to get round the missing
// seek.
int SeekPiece(void* reader, curl_off_t offset, int origin) {
  return static_cast<PieceReader*>(reader)->Seek(offset, origin) ? CURL_SEEKFUNC_OK
                                                                 : CURL_SEEKFUNC_CANTSEEK;
}

// The reply as it arrives, and what the callbacks need.
struct Exchange {
  const HttpUploader::Options& options;
  const HttpUploader::Progress& progress;
  HttpStatusLine statusLine;
  std::string body;
  bool tooLong = false;

  bool StopRequested() const { return options.stopRequested && options.stopRequested(); }
};

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* state) {
  static_cast<Exchange*>(state)->statusLine.AddLine({data, size * count});
  return size * count;
}

// Returning fewer bytes than were offered makes libcurl fail the transfer with a write error.
// tooLong records that the limit was the cause, so Post can put a clearer code in its place. With
// the default limit a body of exactly 16777216 bytes still passes, and one byte more fails.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* state) {
  auto& exchange = *static_cast<Exchange*>(state);
  const std::size_t bytes = size * count;
  if (exchange.body.size() + bytes > exchange.options.maxReplyBytes) {
    exchange.tooLong = true;
    return 0;
  }
  exchange.body.append(data, bytes);
  return exchange.StopRequested() ? 0 : bytes;
}

// libcurl calls this even while no data moves, so a stop is noticed during a silent wait too; a
// nonzero result aborts the transfer. The total is 0 until libcurl knows the body's size, and such
// calls are not reported.
int OnTransfer(void* state, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded) {
  auto& exchange = *static_cast<Exchange*>(state);
  if (exchange.StopRequested())
    return 1;
  if (uploadTotal > 0 && exchange.progress)
    exchange.progress(uploaded, uploadTotal);
  return 0;
}

}  // namespace

HttpUploader::HttpUploader(Options options)
    : options_(std::move(options)), curl_(curl_easy_init()) {
  CURL* handle = curl_.get();
  // Without a handle the object still exists, and each Post answers CURLE_FAILED_INIT.
  if (!handle)
    return;
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
  // Keeps libcurl from using signals, which are unsuited to a program with several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_TCP_NODELAY, 1L);
  SetTimeLimits(handle, options_.noDataLimit, options_.noDataLimit);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &OnBody);
  // Progress is off by default in libcurl, and OnTransfer would not be called without this.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnTransfer);
  if (options_.sockets)
    RouteSocketsThrough(handle, options_.sockets);
}

HttpUploader::~HttpUploader() = default;

HttpReply HttpUploader::Post(const HttpUploadRequest& request) {
  Exchange exchange{options_, progress_, {}, {}};
  HttpReply reply;

  // The order of these locals matters: they are destroyed in reverse, so the mime goes before the
  // readers it points to, and the readers before the files they read. All files are opened before
  // anything is sent, so a missing one costs no traffic.
  std::vector<CurlFile> files;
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

  CURL* handle = curl_.get();
  if (!handle) {
    reply.curlCode = CURLE_FAILED_INIT;
    return reply;
  }
  CurlMime mime(curl_mime_init(handle));
  CurlList headers;
  if (!mime || !MakeCurlList(request.headers, headers)) {
    reply.curlCode = CURLE_OUT_OF_MEMORY;
    return reply;
  }
  for (std::size_t i = 0; i < request.parts.size(); ++i) {
    const HttpFilePart& part = request.parts[i];
    // The size comes from the open file rather than its path, so it belongs to the same file that
    // is read. Giving it to libcurl up front lets the length of the whole body be announced.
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

  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange);

  reply.curlCode = curl_easy_perform(handle);
  // The handle outlives the request's mime and header list: it must not point at them.
  curl_easy_setopt(handle, CURLOPT_MIMEPOST, nullptr);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
  reply.reason = exchange.statusLine.reason();
  // Has to be read before the next transfer on this handle replaces the stored headers.
  reply.contentType = ReplyContentType(handle);
  reply.statusLine = exchange.statusLine.text();
  reply.body = std::move(exchange.body);
  for (const auto& reader : readers) {
    if (reader->error() != 0)
      reply.localErrno = reader->error();
  }
  if (exchange.tooLong)
    reply.curlCode = CURLE_FILESIZE_EXCEEDED;
  // A stop reaches libcurl as an ordinary failure, so the request is asked again here. A post that
  // succeeded is not marked stopped even if the stop came just after, and a file error takes
  // precedence.
  reply.stopped = reply.curlCode != CURLE_OK && reply.localErrno == 0 && exchange.StopRequested();
  return reply;
}

}  // namespace ostrel
