// Upload runs of the worker against the local service's FTP and HTTP servers on 127.0.0.1,
// beside curl uploading the same files over one connection, and the longest gap between two
// iterations of the UI side's loop while a run goes on.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings_form.h"
#include "app_paths_in.h"
#include "auth/auth_controller.h"
#include "local_service.h"
#include "platform/text/local_time.h"
#include "queue/queue_controller.h"
#include "queue/queue_file.h"
#include "sandbox.h"
#include "ui/ostrel_dlg.h"
#include "upload/upload_controller.h"
#include "wait_for.h"

namespace ostrel::test {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

struct FileSet {
  std::string label;
  std::vector<std::string> paths;
  std::uint64_t bytes = 0;
};

FileSet MakeFiles(const std::string& folder, const std::string& label, int count,
                  std::size_t size) {
  std::filesystem::create_directories(folder);
  FileSet set{label, {}, 0};
  std::mt19937_64 random(42);
  std::string data(size, '\0');
  for (int i = 0; i < count; ++i) {
    for (std::size_t k = 0; k + 8 <= size; k += 8) {
      const std::uint64_t word = random();
      std::memcpy(&data[k], &word, 8);
    }
    data.replace(0, 3, "\xFF\xD8\xFF");  // the upload sends only what begins as a JPEG
    const std::string path = folder + "/" + label + "_" + std::to_string(i) + ".jpg";
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<long>(size));
    set.paths.push_back(path);
    set.bytes += size;
  }
  return set;
}

struct RunResult {
  double seconds = 0;
  double longestGapMs = 0;
  bool complete = false;
};

// A main window over its own folders whose UI loop runs on this thread.
class BenchWindow {
 public:
  BenchWindow(const Sandbox& sandbox, const LocalService& service) {
    const AppPaths paths = AppPathsIn(sandbox.path());
    sandbox.WriteFile("app/ostrel.ini", service.InstallationText());
    dlg_ = std::make_unique<COstrelDlg>(paths);
    dlg_->messages.SetWake([this] {
      std::lock_guard lock(mutex_);
      woken_ = true;
      wake_.notify_all();
    });
    dlg_->auth->target = service.DemoTarget();
  }

  RunResult Run(const FileSet& files, bool useHttp) {
    const std::string uploadDir = dlg_->paths.uploadDir;
    for (std::size_t i = 0; i < files.paths.size(); ++i) {
      const std::string entry = uploadDir + "/1000000000_" + std::to_string(i) + ".txt";
      WriteQueueFile(entry, files.paths[i]);
      std::ofstream(entry + ".bmp") << "BM";
      dlg_->queue->book().Add(files.paths[i], i == 0 ? files.bytes : 0);
    }
    dlg_->form->settings.useHttp = useHttp ? 1 : 0;
    dlg_->form->settings.ftpPassive = 1;

    RunResult result;
    const auto start = Clock::now();
    if (!dlg_->upload->StartUploadRun())
      return result;
    auto last = Clock::now();
    while (dlg_->upload->WorkerExists()) {
      const auto now = Clock::now();
      result.longestGapMs = std::max(result.longestGapMs, 1000 * Seconds(now - last));
      last = now;
      dlg_->DeliverPostedMessages();
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(5), [this] { return woken_; });
      woken_ = false;
    }
    result.seconds = Seconds(Clock::now() - start);
    result.complete = !std::filesystem::exists(uploadDir + "/1000000000_0.txt") &&
                      std::filesystem::is_empty(uploadDir);
    return result;
  }

 private:
  std::unique_ptr<COstrelDlg> dlg_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
};

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

double RunCommand(const std::string& command) {
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = Seconds(Clock::now() - start);
  if (status != 0)
    std::fprintf(stderr, "command failed (%d): %.200s...\n", status, command.c_str());
  return seconds;
}

// curl -T with every file in one invocation: one control connection, one STOR per file.
double CurlFtp(const LocalService& service, const FileSet& files, int round) {
  std::string list;
  for (const std::string& path : files.paths)
    list += (list.empty() ? "" : ",") + path;
  const std::string url = "ftp://" + service.host() + ":" + std::to_string(service.ftpPort()) +
                          "/curl_" + files.label + "_" + std::to_string(round) + "/";
  return RunCommand("curl -sS --ftp-create-dirs -u " +
                    Quoted(service.ftpLogin() + ":" + service.ftpPassword()) + " -T " +
                    Quoted("{" + list + "}") + " " + url);
}

// curl -F with --next per file: one POST per file over one connection.
double CurlHttp(const Sandbox& sandbox, const LocalService& service, const FileSet& files) {
  std::ofstream config(sandbox.Path("curl-http.conf"));
  bool first = true;
  for (const std::string& path : files.paths) {
    if (!first)
      config << "next\n";
    first = false;
    config << "silent\nshow-error\noutput = \"/dev/null\"\n"
           << "header = \"Authorization: " << service.httpAuthorization() << "\"\n"
           << "header = \"Expect:\"\n"
           << "form = \"IMAGE=@" << path << "\"\n"
           << "url = \"" << service.UploadUrl() << "\"\n";
  }
  config.close();
  return RunCommand("curl -K " + Quoted(sandbox.Path("curl-http.conf")));
}

void WaitForANewSecond() {
  const std::int64_t now = NowSeconds();
  WaitFor([&] { return NowSeconds() != now; }, std::chrono::seconds(2));
}

struct Line {
  double ours = 1e9, curl = 1e9;  // seconds, best of the rounds
  double curlPairs = 1e9;         // FTP small files: curl storing two files per entry
};

void ReportLarge(const char* protocol, const FileSet& files, const Line& line, double target) {
  const double mb = static_cast<double>(files.bytes) / 1e6;
  const double oursRate = mb / line.ours, curlRate = mb / line.curl;
  std::printf("%-5s %-16s ours %8.1f MB/s   curl %8.1f MB/s   ratio %.2f (target >= %.2f)\n",
              protocol, files.label.c_str(), oursRate, curlRate, oursRate / curlRate, target);
}

void ReportSmall(const char* protocol, const FileSet& files, const Line& line, double target) {
  const double count = static_cast<double>(files.paths.size());
  const double oursEntry = 1000 * line.ours / count, curlFile = 1000 * line.curl / count;
  std::printf("%-5s %-16s ours %8.3f ms/entry curl %8.3f ms/file ratio %.2f (target <= %.2f)\n",
              protocol, files.label.c_str(), oursEntry, curlFile, oursEntry / curlFile, target);
}

void ReportPairs(const FileSet& files, const Line& line) {
  const double count = static_cast<double>(files.paths.size());
  std::printf(
      "FTP   %-16s ours %8.3f ms/entry curl %8.3f ms/pair ratio %.2f (image and a "
      "descriptor-sized file per entry, for reference)\n",
      files.label.c_str(), 1000 * line.ours / count, 1000 * line.curlPairs / count,
      line.ours / line.curlPairs);
}

// The link bench/delay-link.sh builds: the service runs in a network namespace of its own,
// reached at its address over a link of a known round trip and bandwidth.
struct DelayedLink {
  std::string statePath, host;
  double rttSeconds = 0, bytesPerSecond = 0;
};

std::optional<DelayedLink> DelayedLinkFromEnvironment() {
  const char* state = std::getenv("OSTREL_BENCH_SERVICE_STATE");
  const char* host = std::getenv("OSTREL_BENCH_SERVICE_HOST");
  const char* rtt = std::getenv("OSTREL_BENCH_RTT_MS");
  const char* bandwidth = std::getenv("OSTREL_BENCH_BANDWIDTH");
  if (!state || !host || !rtt || !bandwidth)
    return std::nullopt;
  return DelayedLink{state, host, std::atof(rtt) / 1000, std::atof(bandwidth)};
}

// The TCP connections this network namespace has opened so far (its ActiveOpens counter).
long ActiveOpens() {
  std::ifstream snmp("/proc/net/snmp");
  for (std::string names, values; std::getline(snmp, names) && std::getline(snmp, values);) {
    if (names.rfind("Tcp:", 0) != 0)
      continue;
    std::istringstream nameWords(names), valueWords(values);
    for (std::string name, value; nameWords >> name && valueWords >> value;) {
      if (name == "ActiveOpens")
        return std::stol(value);
    }
  }
  return 0;
}

// What a run asked of the service, each a wait of one round trip at least.
struct Exchanges {
  long connections = 0;  // TCP handshakes, data connections included
  long commands = 0;     // FTP commands, each answered before the next
  long stores = 0;       // FTP STORs, whose 226 comes after the data connection closes
  long requests = 0;     // HTTP requests
};

Exchanges CountExchanges(const LocalService& service) {
  Exchanges count;
  count.connections = ActiveOpens();
  for (const FtpCommand& command : service.FtpCommands()) {
    ++count.commands;
    count.stores += command.command == "STOR";
  }
  count.requests = static_cast<long>(service.HttpUploads().size());
  return count;
}

// The round trips beyond the first that a fresh connection takes to send `bytes` in slow
// start: Linux sends 10 segments in the first and twice as many in each after.
int SlowStartRounds(double bytes) {
  constexpr double kSegment = 1448;
  int rounds = 0;
  for (double window = 10 * kSegment, sent = window; sent < bytes; sent += window *= 2)
    ++rounds;
  return rounds;
}

// The round trips of a run's own sequence, per entry: every handshake, every command or
// request answered, every STOR's 226, and the slow start of each fresh connection that
// carries an image (FTP: each image's data connection; HTTP: each connection's first body).
double RoundTrips(const Exchanges& before, const Exchanges& after, const FileSet& files,
                  bool http) {
  const long connections = after.connections - before.connections;
  const long requests = after.requests - before.requests;
  const long entries = static_cast<long>(files.paths.size());
  const long imageConnections = http ? std::min(connections, requests) : entries;
  const long total = connections + (after.commands - before.commands) +
                     (after.stores - before.stores) + requests +
                     imageConnections * SlowStartRounds(files.bytes / entries);
  return static_cast<double>(total) / entries;
}

// lftp's mirror of the folder, reverse (uploading), one file after the other.
double LftpMirror(const LocalService& service, const std::string& folder, int round) {
  const std::string script =
      "set cmd:fail-exit yes; set net:max-retries 1; "
      "set ftp:passive-mode on; mirror -R --no-perms " +
      Quoted(folder) + " lftp_" + std::to_string(round) + "; quit";
  return RunCommand("lftp -u " + Quoted(service.ftpLogin() + "," + service.ftpPassword()) + " -p " +
                    std::to_string(service.ftpPort()) + " -e " + Quoted(script) + " " +
                    service.host() + " >/dev/null");
}

struct DelayedLine {
  double ours = 1e9, curl = 1e9, lftp = 1e9;  // seconds, best of the rounds
  double roundTrips = 0;                      // of our run, per entry
};

void ReportDelayed(const char* protocol, const FileSet& files, const DelayedLink& link,
                   const DelayedLine& line, double curlTarget) {
  const double count = static_cast<double>(files.paths.size());
  const double ours = 1000 * line.ours / count, curl = 1000 * line.curl / count;
  const double floor =
      1000 * (line.roundTrips * link.rttSeconds + files.bytes / count / link.bytesPerSecond);
  const char* label = files.label.c_str();
  std::printf("%-5s %s ours %7.1f ms/entry  curl, one connection %7.1f ms/file  ratio %.2f",
              protocol, label, ours, curl, ours / curl);
  if (curlTarget > 0)
    std::printf(" (target <= %.2f)", curlTarget);
  std::printf("\n");
  if (line.lftp < 1e9) {
    const double lftp = 1000 * line.lftp / count;
    std::printf("%-5s %s ours %7.1f ms/entry  lftp mirror -R        %7.1f ms/file  ratio %.2f\n",
                protocol, label, ours, lftp, ours / lftp);
  }
  std::printf(
      "%-5s %s ours %7.1f ms/entry  floor of its sequence %6.1f ms (%.1f round trips x %.0f "
      "ms + transfer)  ratio %.2f\n",
      protocol, label, ours, floor, line.roundTrips, 1000 * link.rttSeconds, ours / floor);
}

// FTP and HTTP runs of 50 small entries over the delayed link, beside curl on one
// connection and, for FTP, lftp's mirror.
int DelayedMain(const DelayedLink& link) {
  Sandbox sandbox;
  LocalService service(RunningService{link.statePath, link.host});
  const FileSet files = MakeFiles(sandbox.Path("small"), "50x100KB", 50, 100u << 10);
  BenchWindow window(sandbox, service);
  constexpr int kRounds = 2;
  std::printf(
      "Upload benchmark over a delayed link to service/ at %s: round trip %.0f ms, %.1f "
      "Mbit/s, best of %d rounds\n\n",
      link.host.c_str(), 1000 * link.rttSeconds, link.bytesPerSecond * 8 / 1e6, kRounds);
  std::fflush(stdout);
  bool allComplete = true;
  for (const bool http : {false, true}) {
    DelayedLine line;
    for (int round = 0; round < kRounds; ++round) {
      if (!http)
        WaitForANewSecond();
      const Exchanges before = CountExchanges(service);
      const RunResult result = window.Run(files, http);
      line.roundTrips = RoundTrips(before, CountExchanges(service), files, http);
      allComplete = allComplete && result.complete;
      line.ours = std::min(line.ours, result.seconds);
      line.curl = std::min(
          line.curl, http ? CurlHttp(sandbox, service, files) : CurlFtp(service, files, round));
      if (!http)
        line.lftp = std::min(line.lftp, LftpMirror(service, sandbox.Path("small"), round));
    }
    ReportDelayed(http ? "HTTP" : "FTP", files, link, line, http ? 1.1 : 0);
    std::fflush(stdout);
  }
  if (!allComplete)
    std::printf("WARNING: a run left entries queued\n");
  return 0;
}

// The cases named on the command line ("ftp-large", "ftp-small", "http-large",
// "http-small"), or all of them.
struct Cases {
  bool ftpLarge = true, ftpSmall = true, httpLarge = true, httpSmall = true;
};

bool ParseCases(int argc, char** argv, Cases& cases) {
  if (argc <= 1)
    return true;
  cases = {false, false, false, false};
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    bool* flag = name == "ftp-large"    ? &cases.ftpLarge
                 : name == "ftp-small"  ? &cases.ftpSmall
                 : name == "http-large" ? &cases.httpLarge
                 : name == "http-small" ? &cases.httpSmall
                                        : nullptr;
    if (!flag) {
      std::fprintf(stderr,
                   "usage: upload_bench [ftp-large] [ftp-small] [http-large] "
                   "[http-small]\n");
      return false;
    }
    *flag = true;
  }
  return true;
}

int Main(const Cases& cases) {
  Sandbox sandbox;
  LocalService service;
  FileSet large, small, pairs;
  if (cases.ftpLarge || cases.httpLarge)
    large = MakeFiles(sandbox.Path("large"), "20x20MB", 20, 20u << 20);
  if (cases.ftpSmall || cases.httpSmall)
    small = MakeFiles(sandbox.Path("small"), "500x100KB", 500, 100u << 10);
  if (cases.ftpSmall) {
    // Each small image with a file of a descriptor's size beside it: the same stores as an
    // entry of ours makes, for curl to upload in one invocation.
    pairs = MakeFiles(sandbox.Path("descriptors"), "pairs", 500, 330);
    pairs.paths.insert(pairs.paths.end(), small.paths.begin(), small.paths.end());
  }
  BenchWindow window(sandbox, service);
  constexpr int kRounds = 3;

  double longestGap = 0;
  bool allComplete = true;
  // Ours and curl take turns, so both see the same state of a busy machine; the best of
  // the rounds counts.
  auto measure = [&](const FileSet& files, bool http, const FileSet* curlPairs = nullptr) {
    Line line;
    for (int round = 0; round < kRounds; ++round) {
      if (!http)
        WaitForANewSecond();  // each FTP run makes a run directory of its second
      const RunResult result = window.Run(files, http);
      allComplete = allComplete && result.complete;
      longestGap = std::max(longestGap, result.longestGapMs);
      line.ours = std::min(line.ours, result.seconds);
      line.curl = std::min(
          line.curl, http ? CurlHttp(sandbox, service, files) : CurlFtp(service, files, round));
      if (curlPairs)
        line.curlPairs = std::min(line.curlPairs, CurlFtp(service, *curlPairs, round));
    }
    return line;
  };

  std::printf(
      "Upload benchmark on 127.0.0.1 against service/ (pyftpdlib FTP, python-multipart "
      "HTTP), best of %d rounds\n\n",
      kRounds);
  std::fflush(stdout);
  if (cases.ftpLarge)
    ReportLarge("FTP", large, measure(large, false), 0.85);
  if (cases.ftpSmall) {
    const Line line = measure(small, false, &pairs);
    ReportSmall("FTP", small, line, 2.0);
    ReportPairs(small, line);
  }
  if (cases.httpLarge)
    ReportLarge("HTTP", large, measure(large, true), 0.85);
  if (cases.httpSmall)
    ReportSmall("HTTP", small, measure(small, true), 1.5);
  std::printf(
      "UI    longest gap between loop iterations during the runs: %.1f ms "
      "(target <= 50)\n",
      longestGap);
  if (!allComplete)
    std::printf("WARNING: a run left entries queued\n");
  return 0;
}

}  // namespace
}  // namespace ostrel::test

int main(int argc, char** argv) {
  if (const auto link = ostrel::test::DelayedLinkFromEnvironment())
    return ostrel::test::DelayedMain(*link);
  ostrel::test::Cases cases;
  if (!ostrel::test::ParseCases(argc, argv, cases))
    return 2;
  return ostrel::test::Main(cases);
}
