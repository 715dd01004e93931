/*
 * Runs the Python photo service as a child process and lets tests steer and inspect it. The
 * constructor spawns it on a state folder, waits for its "ready" file, then reads the ports from
 * that file and the credentials over HTTP. Settings and FTP restarts travel as control requests to
 * the authorization port, while what the service received is read back from logs and numbered
 * record folders in the state folder. Shutdown ends the child's process group; an attached service
 * has no child here and is left alone.
 */
#include "local_service.h"

#include "wait_for.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ostrel::test {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so callers cannot tell a missing record
// from an empty one.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The value after "key": in the flat JSON the service writes; the first occurrence counts.
std::size_t ValueStart(const std::string& json, const std::string& key) {
  // The opening quote is part of the search, so "port" does not match inside "ftp_port".
  std::size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos)
    throw std::runtime_error("no " + key + " in " + json);
  // The 3 covers the two quotes and the colon around the key.
  at += key.size() + 3;
  while (at < json.size() && json[at] == ' ')
    ++at;
  return at;
}

long JsonNumber(const std::string& json, const std::string& key) {
  return std::strtol(json.c_str() + ValueStart(json, key), nullptr, 10);
}

// Below 0x80 the code is one byte, below 0x800 two, otherwise three. 0x416 gives 0xD0 0x96.
void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string JsonString(const std::string& json, const std::string& key) {
  std::size_t at = ValueStart(json, key);
  // A value that is not a string, such as null or a number, comes back empty, while a missing key
  // throws in ValueStart.
  if (json.compare(at, 1, "\"") != 0)
    return {};
  std::string out;
  for (++at; at < json.size() && json[at] != '"'; ++at) {
    if (json[at] != '\\') {
      out += json[at];
      continue;
    }
    const char escaped = json[++at];
    switch (escaped) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u':
        AppendUtf8(out, static_cast<unsigned>(std::stoul(json.substr(at + 1, 4), nullptr, 16)));
        // Stops on the last hex digit; the loop's own increment then steps past it.
        at += 4;
        break;
      default:
        out += escaped;
    }
  }
  return out;
}

std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  // libcurl aborts the transfer when the callback returns a different count from the one it was
  // given.
  return size * count;
}

// The numbered record folders of DIR/<kind>/, in order of arrival.
std::vector<fs::path> Records(const fs::path& root) {
  std::vector<std::pair<long, fs::path>> numbered;
  std::error_code error;
  // With the error code overload a folder that does not exist yet yields no entries instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(root, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) {
      numbered.emplace_back(std::stol(name), entry.path());
    }
  }
  // Sorting by the parsed number puts 10 after 9, which sorting by name would not.
  std::sort(numbered.begin(), numbered.end());
  std::vector<fs::path> paths;
  for (auto& [number, path] : numbered)
    paths.push_back(path);
  return paths;
}

}  // namespace

// Reading state_ here relies on the member order: state_ is declared before statePath_ and so is
// built first.
LocalService::LocalService(const std::string& configJson) : statePath_(state_.path()) {
  state_.WriteFile("config.json", configJson);
  const std::string script = std::string(OSTREL_SOURCE_DIR) + "/service/ostrel_service.py";
  const std::string installation = std::string(OSTREL_SOURCE_DIR) + "/res/ostrel.ini";
  const std::string config = state_.Path("config.json");
  const std::string log = state_.Path("stderr.log");
  std::vector<std::string> args = {"/usr/bin/python3", script, "--state",        state_.path(),
                                   "--config",         config, "--installation", installation};
  // These pointers reach into the strings of args, which must stay alive and unchanged until
  // posix_spawn returns.
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, led by the child, lets Shutdown signal the service and its descendants in
  // that group without hitting the test process.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // The file actions run in order: stdout is opened on the log first, then stderr is duplicated
  // from it, so a Python traceback ends up in the exception text below.
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  const int failed = posix_spawn(&pid_, argv[0], &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (failed)
    throw std::runtime_error("cannot start the local service");

  const fs::path ready = StatePath("ready");
  bool exited = false;
  const bool up = WaitFor(
      [&] {
        // Noticing an early exit ends the wait at once instead of after 20 seconds. This call also
        // reaps the child, so its pid must not be used afterwards.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_)
          exited = true;
        return exited || fs::exists(ready);
      },
      std::chrono::seconds(20));
  if (!up || exited) {
    // An already reaped child leaves Shutdown nothing to do. Otherwise it has to be called here,
    // because the destructor does not run when a constructor throws.
    if (exited)
      pid_ = -1;
    Shutdown();
    throw std::runtime_error("the local service did not start: " + ReadBytes(log));
  }
  ReadReady();
}

// pid_ keeps its -1, which is what makes Shutdown leave the attached service running.
LocalService::LocalService(const RunningService& running)
    : statePath_(running.statePath), host_(running.host) {
  ReadReady();
}

LocalService::~LocalService() {
  Shutdown();
}

void LocalService::Shutdown() {
  // The guard matters beyond the unstarted case: kill with 0 would signal the caller's own group.
  if (pid_ <= 0)
    return;
  // A negative pid addresses the whole process group. SIGTERM gives the service five seconds to
  // finish before SIGKILL.
  kill(-pid_, SIGTERM);
  const bool ended =
      WaitFor([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, std::chrono::seconds(5));
  if (!ended) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  kill(-pid_, SIGKILL);  // anything of the group still alive
  pid_ = -1;
}

void LocalService::ReadReady() {
  const std::string ready = ReadBytes(StatePath("ready"));
  authPort_ = static_cast<int>(JsonNumber(ready, "auth_port"));
  ftpPort_ = static_cast<int>(JsonNumber(ready, "ftp_port"));
  uploadPort_ = static_cast<int>(JsonNumber(ready, "upload_port"));
  ftpPid_ = static_cast<pid_t>(JsonNumber(ready, "ftp_pid"));
  // Needs authPort_ from the ready file, since Control builds its URL from it. The null body makes
  // this a GET that returns the current state.
  const std::string state = Control("/control", nullptr);
  ftpLogin_ = JsonString(state, "ftp_login");
  ftpPassword_ = JsonString(state, "ftp_password");
  httpAuthorization_ = JsonString(state, "http_authorization");
  serviceCredential_ = JsonString(state, "service_credential");
}

std::string LocalService::AuthServer() const {
  return "http://" + host_ + ":" + std::to_string(authPort_) + "/";
}

std::string LocalService::UploadUrl() const {
  return "http://" + host_ + ":" + std::to_string(uploadPort_) + "/upload";
}

std::string LocalService::InstallationText() const {
  return "[installation]\ndefaultAuthServer=" + AuthServer() +
         "\nserviceCredential=" + serviceCredential_ + "\nserviceCodePage=windows-1251\n";
}

// A null body sends a GET, a non-null one a POST, even when it is empty. A transport failure or a
// status other than 200 throws with the reply text.
std::string LocalService::Control(const std::string& path, const std::string* body) const {
  CURL* curl = curl_easy_init();
  if (!curl)
    throw std::runtime_error("curl_easy_init failed");
  const std::string url = "http://" + host_ + ":" + std::to_string(authPort_) + path;
  std::string reply;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  if (body) {
    // libcurl keeps only the pointer, so the body must outlive curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
  }
  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK || status != 200) {
    throw std::runtime_error("control request " + path + " failed (" + curl_easy_strerror(result) +
                             ", " + std::to_string(status) + "): " + reply);
  }
  return reply;
}

void LocalService::Configure(const std::string& json) {
  Control("/control", &json);
}

void LocalService::Reset() {
  const std::string none;
  Control("/control/reset", &none);
}

void LocalService::StopFtp() {
  const std::string none;
  Control("/control/ftp/stop", &none);
  ftpPid_ = -1;
}

void LocalService::StartFtp() {
  const std::string none;
  // The restarted server is a new process, so its pid is taken from the reply.
  ftpPid_ = static_cast<pid_t>(JsonNumber(Control("/control/ftp/start", &none), "ftp_pid"));
}

std::vector<FtpCommand> LocalService::FtpCommands() const {
  std::vector<FtpCommand> commands;
  std::istringstream log(ReadBytes(StatePath("ftp-commands.log")));
  for (std::string line; std::getline(log, line);) {
    FtpCommand command;
    std::istringstream words(line);
    words >> command.session >> command.command;
    // Takes the rest of the line, spaces included: "1 STOR my photo.jpg" gives the argument "my
    // photo.jpg". With no argument the field stays empty.
    std::getline(words >> std::ws, command.argument);
    commands.push_back(command);
  }
  return commands;
}

std::string LocalService::ReadFtpFile(const std::string& relativePath) const {
  return ReadBytes(StatePath("ftp/" + relativePath));
}

std::vector<HttpUpload> LocalService::HttpUploads() const {
  std::vector<HttpUpload> uploads;
  for (const fs::path& folder : Records(StatePath("http"))) {
    HttpUpload upload{ReadBytes(folder / "request"),
                      ReadBytes(folder / "outcome"),
                      {},
                      std::atoi(ReadBytes(folder / "connection").c_str())};
    // Parts are numbered from 1, and the first missing .headers file ends the list.
    for (int k = 1; fs::exists(folder / ("part" + std::to_string(k) + ".headers")); ++k) {
      const std::string part = "part" + std::to_string(k);
      upload.parts.push_back(
          {ReadBytes(folder / (part + ".name")), ReadBytes(folder / (part + ".filename")),
           ReadBytes(folder / (part + ".type")), ReadBytes(folder / (part + ".headers")),
           ReadBytes(folder / (part + ".body"))});
    }
    uploads.push_back(std::move(upload));
  }
  return uploads;
}

std::vector<AuthRequest> LocalService::AuthRequests() const {
  std::vector<AuthRequest> requests;
  for (const fs::path& folder : Records(StatePath("auth"))) {
    requests.push_back({ReadBytes(folder / "request"), ReadBytes(folder / "query"),
                        ReadBytes(folder / "login"), ReadBytes(folder / "password"),
                        ReadBytes(folder / "outcome")});
  }
  return requests;
}

// The user and album ids are fixed here; host, port, login and authorization come from the
// connected service.
UploadTarget LocalService::DemoTarget() const {
  UploadTarget target;
  target.uid = "1001";
  target.aid = "5001";
  target.ftpHost = host_;
  target.ftpPort = std::to_string(ftpPort());
  target.ftpLogin = ftpLogin();
  target.ftpPassword = ftpPassword();
  target.httpUrl = UploadUrl();
  target.httpAuthorization = httpAuthorization();
  return target;
}

}  // namespace ostrel::test
