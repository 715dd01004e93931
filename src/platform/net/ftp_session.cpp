/*
 * Runs FTP steps one at a time over one libcurl easy handle, whose control connection the multi
 * handle keeps open between steps. Login, directory, store and delete calls set the options they
 * need and pass through Perform, which builds the URL, attaches raw commands and drives the
 * transfer with Run. Meanwhile the callbacks record replies, count logins and watch for a stop in
 * the session's own fields. Login has to come first, since it supplies the host and credentials;
 * once a logged-in connection is lost, Perform refuses further steps.
 */
#include "platform/net/ftp_session.h"

#include <curl/curl.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/files/sha256_digest.h"
#include "platform/net/curl_handle.h"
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

// True when the server has closed the connection: libcurl keeps a connection after some
// failed steps without looking whether the server is still there.
bool PeerClosed(curl_socket_t socket) {
  char byte = 0;
  const ssize_t got = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  // The byte is only peeked, so a reply waiting there stays for libcurl to read. Zero bytes mean
  // an orderly close by the server; EAGAIN means the connection is open and merely silent.
  return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// Runs one transfer of `curl` on `multi` to its end; the result of the transfer. `kept`
// tells whether the transfer's connection is still open afterwards.
CURLcode Run(CURLM* multi, CURL* curl, bool& kept) {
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
  curl_socket_t socket = CURL_SOCKET_BAD;
  kept = curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
         socket != CURL_SOCKET_BAD && !PeerClosed(socket);
  // Removal lets the same easy handle be added again for the next step, while the multi handle's
  // cache keeps the connection.
  curl_multi_remove_handle(multi, curl);
  return result;
}

// A name that would end an FTP command line early and start another.
bool BreaksCommandLine(const std::string& text) {
  // The length of 3 is given because a plain C string would end at the NUL, leaving that byte out
  // of the search.
  return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Percent-encodes a name for the URL path; libcurl decodes it again before sending, so a%20b
// reaches the server as "a b". Empty when the escaping fails.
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
  const std::function<bool()>& stopRequested;
  ReadFeed* feed = nullptr;
  int error = 0;
  bool cutShort = false;
};

// On a stop the data ends here as if the file did; libcurl then finds fewer bytes sent than
// the size it was told, fails the step as partial and skips the rename after it, and the
// control connection stays usable.
std::size_t ReadFile(char* buffer, std::size_t size, std::size_t count, void* source) {
  auto* local = static_cast<LocalFile*>(source);
  if (local->stopRequested && local->stopRequested()) {
    local->cutShort = true;
    return 0;
  }
  const std::size_t got = std::fread(buffer, 1, size * count, local->file);
  // A read error after some bytes still delivers those bytes; a later call that gets none reports
  // it. EIO stands in for a zero errno because Store takes a nonzero error as the sign of failure.
  if (got == 0 && std::ferror(local->file)) {
    local->error = errno ? errno : EIO;
    return CURL_READFUNC_ABORT;
  }
  if (local->feed && got > 0)
    local->feed->Feed(buffer, got);
  return got;
}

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
    if (line.rfind("220", 0) == 0 && session->logins_ > 0) {
      // libcurl found the connection gone and made a new one; it must not log in on it.
      session->greetedAgain_ = true;
      // Taking fewer bytes than offered makes libcurl fail the transfer, here before it can send
      // USER.
      return 0;
    }
    session->lastReply_ = line;
    return size * count;
  }

  static int OnTransfer(void* self, curl_off_t, curl_off_t, curl_off_t uploadTotal,
                        curl_off_t uploaded) {
    auto* session = static_cast<FtpSession*>(self);
    if (!session->StopRequested()) {
      if (uploadTotal > 0 && session->progress_)
        session->progress_(uploaded, uploadTotal);
      return 0;
    }
    // A nonzero return aborts the transfer. With kFinishWithinGrace the first call that sees the
    // stop starts the clock: 1.5 seconds later the step may still run, past 2 it is aborted.
    if (session->onStop_ == FtpSession::OnStop::kEnd)
      return 1;
    const auto now = std::chrono::steady_clock::now();
    if (!session->stopSeen_)
      session->stopSeen_ = now;
    return now - *session->stopSeen_ > FtpSession::kStopGrace ? 1 : 0;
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
  // The callbacks hold this pointer for the handle's whole life, so the session must stay at one
  // address; copying is deleted.
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &FtpCallbacks::OnTransfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  const long limit = static_cast<long>(options_.noDataLimit.count());
  SetTimeLimits(curl, options_.noDataLimit, options_.noDataLimit);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, limit);
  curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, limit * 1000);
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
  // A null port string selects passive mode; "-" selects active mode on libcurl's default local
  // address.
  curl_easy_setopt(curl, CURLOPT_FTPPORT, passive ? nullptr : "-");
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  return Perform("", {});
}

FtpStep FtpSession::MakeDirectory(const std::string& name) {
  if (BreaksCommandLine(name))
    return {CURLE_URL_MALFORMAT, 0, {}};
  curl_easy_setopt(Handle(curl_), CURLOPT_NOBODY, 1L);
  // The empty path makes MKD run in the login directory, even after EnterDirectory.
  return Perform("", {"MKD " + name});
}

FtpStep FtpSession::EnterDirectory(const std::string& name) {
  if (BreaksCommandLine(name))
    return {CURLE_URL_MALFORMAT, 0, {}};
  const std::string directory = Escaped(Handle(curl_), name) + "/";
  curl_easy_setopt(Handle(curl_), CURLOPT_NOBODY, 1L);
  FtpStep step = Perform(directory, {});
  // The path is remembered only after the step succeeded, and it replaces the former directory
  // instead of nesting in it: entering "a" and then "b" leaves "b/".
  if (step.Ok())
    directory_ = directory;
  return step;
}

FtpStep FtpSession::Store(const std::string& localPath, const std::string& remoteName,
                          const std::optional<std::string>& renameTo, ReadFeed* feed) {
  if (BreaksCommandLine(remoteName) || (renameTo && BreaksCommandLine(*renameTo))) {
    return {CURLE_URL_MALFORMAT, 0, {}};
  }
  if (StopRequested())
    return {0, 0, {}, true};
  CurlFile file(std::fopen(localPath.c_str(), "rbe"));
  if (!file)
    return {0, errno, {}};
  struct stat info {};
  if (fstat(fileno(file.get()), &info) != 0)
    return {0, errno, {}};
  LocalFile source{file.get(), options_.stopRequested, feed};
  std::vector<std::string> postQuote;
  if (renameTo)
    postQuote = {"RNFR " + remoteName, "RNTO " + *renameTo};

  CURL* curl = Handle(curl_);
  curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadFile);
  curl_easy_setopt(curl, CURLOPT_READDATA, &source);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(info.st_size));
  FtpStep step =
      Perform(directory_ + Escaped(curl, remoteName), postQuote, OnStop::kFinishWithinGrace);
  // The handle outlives this call but source does not, so its pointer is taken off again, and
  // upload mode is ended for the steps that follow.
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
  // A local read failure shows up in libcurl only as an aborted transfer; the errno replaces that
  // code.
  if (source.error)
    step = {0, source.error, step.lastReply};
  step.stopped = step.stopped || source.cutShort;
  return step;
}

FtpStep FtpSession::Remove(const std::string& remoteName) {
  if (BreaksCommandLine(remoteName))
    return {CURLE_URL_MALFORMAT, 0, {}};
  curl_easy_setopt(Handle(curl_), CURLOPT_NOBODY, 1L);
  FtpStep step = Perform(directory_, {"DELE " + remoteName}, OnStop::kFinishWithinGrace);
  // Only the flag is cleared: if the grace time runs out, curlCode still carries the abort and
  // Ok() stays false.
  step.stopped = false;
  return step;
}

bool FtpSession::StopRequested() const {
  return options_.stopRequested && options_.stopRequested();
}

FtpStep FtpSession::Perform(const std::string& path, const std::vector<std::string>& postQuote,
                            OnStop onStop) {
  CURL* curl = Handle(curl_);
  if (!Ready())
    return {CURLE_FAILED_INIT, 0, {}};
  if (lost_)
    return {CURLE_SEND_ERROR, 0, {}};
  CurlList commands;
  if (!MakeCurlList(postQuote, commands))
    return {CURLE_OUT_OF_MEMORY, 0, {}};
  const std::string url = Url(path);
  if (url.empty())
    return {CURLE_URL_MALFORMAT, 0, {}};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTQUOTE, commands.get());
  lastReply_.clear();
  onStop_ = onStop;
  stopSeen_.reset();
  bool kept = false;
  const CURLcode code = Run(static_cast<CURLM*>(multi_), curl, kept);
  curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
  if (options_.sockets)
    options_.sockets->ForgetAccepted();
  const bool loggedIn = logins_ > 0;
  // Before the first confirmed login nothing counts as lost, so a rejected Login can be tried
  // again. After it, a closed connection or a second greeting bars every later step.
  lost_ = loggedIn && (greetedAgain_ || !kept);
  // Reported with the same code that later steps get from the lost_ check, instead of the code the
  // refused header left.
  if (greetedAgain_)
    return {CURLE_SEND_ERROR, 0, {}};
  return {code, 0, lastReply_, code == CURLE_ABORTED_BY_CALLBACK};
}

std::string FtpSession::Url(const std::string& path) const {
  CURLU* url = curl_url();
  if (!url)
    return {};
  std::string host = account_.host;
  // A bare IPv6 address needs brackets in a URL, as its colons would read as a port separator: ::1
  // becomes [::1].
  if (host.find(':') != std::string::npos && host.front() != '[')
    host = "[" + host + "]";
  const std::string port = std::to_string(account_.port);
  // In an FTP URL the first slash only ends the host part, so "a/b.jpg" stays relative to the
  // login directory.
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
