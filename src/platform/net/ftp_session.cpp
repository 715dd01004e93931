#include "platform/net/ftp_session.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/files/sha256_digest.h"
#include "platform/net/curl_socket_hooks.h"

namespace ostrel {

namespace {

CURL* Handle(void* curl) {
  return static_cast<CURL*>(curl);
}

// libcurl 7.88 sometimes sets up a passive data connection without asking to be run again,
// and then waits out its one-second poll before connecting; polling at least this often
// turns that second into a few milliseconds.
constexpr int kLongestPollMs = 5;

// Runs one transfer of `curl` on `multi` to its end; the result of the transfer.
CURLcode Run(CURLM* multi, CURL* curl) {
  if (curl_multi_add_handle(multi, curl) != CURLM_OK)
    return CURLE_FAILED_INIT;
  int running = 1;
  CURLMcode status = CURLM_OK;
  while (running && status == CURLM_OK) {
    status = curl_multi_perform(multi, &running);
    if (running && status == CURLM_OK)
      status = curl_multi_poll(multi, nullptr, 0, kLongestPollMs, nullptr);
  }
  CURLcode result = status == CURLM_OK ? CURLE_OK : CURLE_OUT_OF_MEMORY;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
      result = message->data.result;
  }
  curl_multi_remove_handle(multi, curl);
  return result;
}

// A name that would end an FTP command line early and start another.
bool BreaksCommandLine(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::string Escaped(CURL* curl, const std::string& bytes) {
  char* escaped = curl_easy_escape(curl, bytes.data(), static_cast<int>(bytes.size()));
  if (!escaped)
    return {};
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

struct LocalFile {
  FILE* file;
  ReadFeed* feed = nullptr;
  int error = 0;
};

std::size_t ReadFile(char* buffer, std::size_t size, std::size_t count, void* source) {
  auto* local = static_cast<LocalFile*>(source);
  const std::size_t got = std::fread(buffer, 1, size * count, local->file);
  if (got == 0 && std::ferror(local->file)) {
    local->error = errno ? errno : EIO;
    return CURL_READFUNC_ABORT;
  }
  if (local->feed && got > 0)
    local->feed->Feed(buffer, got);
  return got;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

struct FtpCallbacks {
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* session = static_cast<FtpSession*>(self);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    if (line.empty())
      return size * count;
    if (line.rfind("230 ", 0) == 0)
      ++session->logins_;
    session->lastReply_ = line;
    return size * count;
  }

  static int OnTransfer(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& stop = static_cast<FtpSession*>(self)->options_.stopRequested;
    return stop && stop() ? 1 : 0;
  }
};

FtpSession::FtpSession(Options options) : options_(std::move(options)) {
  CURL* curl = curl_easy_init();
  curl_ = curl;
  multi_ = curl_multi_init();
  if (!curl)
    return;
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &FtpCallbacks::OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &FtpCallbacks::OnTransfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  const long limit = static_cast<long>(options_.noDataLimit.count());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limit);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, limit);
  curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, limit * 1000);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limit);
  if (options_.sockets)
    RouteSocketsThrough(curl, options_.sockets);
}

FtpSession::~FtpSession() {
  if (curl_)
    curl_easy_cleanup(Handle(curl_));
  if (multi_)
    curl_multi_cleanup(static_cast<CURLM*>(multi_));  // says QUIT
}

FtpStep FtpSession::Login(const FtpAccount& account, bool passive) {
  if (BreaksCommandLine(account.user) || BreaksCommandLine(account.password)) {
    return {CURLE_LOGIN_DENIED, 0, {}};
  }
  account_ = account;
  CURL* curl = Handle(curl_);
  curl_easy_setopt(curl, CURLOPT_USERNAME, account_.user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, account_.password.c_str());
  curl_easy_setopt(curl, CURLOPT_FTPPORT, passive ? nullptr : "-");
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  return Perform("", {});
}

FtpStep FtpSession::MakeDirectory(const std::string& name) {
  if (BreaksCommandLine(name))
    return {CURLE_URL_MALFORMAT, 0, {}};
  curl_easy_setopt(Handle(curl_), CURLOPT_NOBODY, 1L);
  return Perform("", {"MKD " + name});
}

FtpStep FtpSession::EnterDirectory(const std::string& name) {
  if (BreaksCommandLine(name))
    return {CURLE_URL_MALFORMAT, 0, {}};
  const std::string directory = Escaped(Handle(curl_), name) + "/";
  curl_easy_setopt(Handle(curl_), CURLOPT_NOBODY, 1L);
  FtpStep step = Perform(directory, {});
  if (step.Ok())
    directory_ = directory;
  return step;
}

FtpStep FtpSession::Store(const std::string& localPath, const std::string& remoteName,
                          const std::optional<std::string>& renameTo, ReadFeed* feed) {
  if (BreaksCommandLine(remoteName) || (renameTo && BreaksCommandLine(*renameTo))) {
    return {CURLE_URL_MALFORMAT, 0, {}};
  }
  std::unique_ptr<FILE, FileCloser> file(std::fopen(localPath.c_str(), "rbe"));
  if (!file)
    return {0, errno, {}};
  LocalFile source{file.get(), feed};
  std::vector<std::string> postQuote;
  if (renameTo)
    postQuote = {"RNFR " + remoteName, "RNTO " + *renameTo};

  CURL* curl = Handle(curl_);
  curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadFile);
  curl_easy_setopt(curl, CURLOPT_READDATA, &source);
  FtpStep step = Perform(directory_ + Escaped(curl, remoteName), postQuote);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
  if (source.error)
    step = {0, source.error, step.lastReply};
  return step;
}

FtpStep FtpSession::Perform(const std::string& path, const std::vector<std::string>& postQuote) {
  CURL* curl = Handle(curl_);
  if (!Ready())
    return {CURLE_FAILED_INIT, 0, {}};
  std::unique_ptr<curl_slist, SlistDeleter> commands;
  for (const std::string& command : postQuote) {
    curl_slist* grown = curl_slist_append(commands.get(), command.c_str());
    if (!grown)
      return {CURLE_OUT_OF_MEMORY, 0, {}};
    commands.release();
    commands.reset(grown);
  }
  const std::string url = Url(path);
  if (url.empty())
    return {CURLE_URL_MALFORMAT, 0, {}};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTQUOTE, commands.get());
  lastReply_.clear();
  const CURLcode code = Run(static_cast<CURLM*>(multi_), curl);
  curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
  if (options_.sockets)
    options_.sockets->ForgetAccepted();
  return {code, 0, lastReply_};
}

std::string FtpSession::Url(const std::string& path) const {
  CURLU* url = curl_url();
  if (!url)
    return {};
  std::string host = account_.host;
  if (host.find(':') != std::string::npos && host.front() != '[')
    host = "[" + host + "]";
  const std::string port = std::to_string(account_.port);
  const std::string fullPath = "/" + path;
  std::string out;
  char* text = nullptr;
  if (curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_PORT, port.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_PATH, fullPath.c_str(), 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
    out = text;
  }
  curl_free(text);
  curl_url_cleanup(url);
  return out;
}

}  // namespace ostrel
