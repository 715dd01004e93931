// Journal tail: the time and peak memory of reading the newest N records of a journal file
// (ReadJournalTail, what LoadJournalTail shows) for 1 MB and 100 MB journals, beside
// `tail -n N` on the same file and `wc -l` (a plain read of the whole file) in the same run.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "journal/journal.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double milliseconds = 0;
  long peakKilobytes = 0;
  bool ok = false;
};

// Runs a program with its output thrown away; the best wall time of `repeats` runs and the
// largest peak resident memory any of them reached.
Run Measure(const std::vector<std::string>& argv, int repeats) {
  Run best;
  best.milliseconds = 1e300;
  for (int i = 0; i < repeats; ++i) {
    std::vector<char*> args;
    for (const auto& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
      return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return {};
    best.milliseconds = std::min(best.milliseconds, ms);
    best.peakKilobytes = std::max(best.peakKilobytes, usage.ru_maxrss);
    best.ok = true;
  }
  return best;
}

// A journal like the real one: a mark, then records of about 90 bytes.
void WriteJournal(const std::string& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string block = "\xEF\xBB\xBF";
  std::size_t written = 0;
  for (int i = 0; written + block.size() < bytes; ++i) {
    block += "05.03.2008 14:07:09\tФайл: \"/home/user/Фото/IMG_" + std::to_string(i) +
             ".jpg\" успешно загружен.\r\n";
    if (block.size() > (1 << 20)) {
      written += block.size();
      out << block;
      block.clear();
    }
  }
  out << block;
}

// The peak resident size of this process's own memory image (VmHWM; unlike ru_maxrss it
// starts afresh at exec and so holds nothing of the parent's).
long OwnPeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stol(line.substr(6));
  }
  return -1;
}

// Child: the tail of a journal, its own peak and the most lines held go into `report`.
int TailChild(const char* path, int limit, const char* report) {
  const ostrel::RecentLines tail = ostrel::ReadJournalTail(path, limit);
  std::ofstream(report) << OwnPeakKilobytes() << " " << tail.mostHeld() << "\n";
  return tail.lines().size() == static_cast<std::size_t>(limit) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--tail") {
    return TailChild(argv[2], atoi(argv[3]), argv[4]);
  }
  if (argc == 4 && std::string(argv[1]) == "--make") {
    WriteJournal(argv[2], std::stoul(argv[3]));
    return 0;
  }

  // The files are made by a child, so this process stays small: a spawned process starts
  // with its parent's resident size as its peak.
  std::string folder = (std::filesystem::temp_directory_path() / "journal-bench-XXXXXX").string();
  if (!mkdtemp(folder.data()))
    return 1;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string path = folder + "/log.txt", report = folder + "/report.txt";
  const Run floor = Measure({"true"}, 3);

  std::printf("Journal tail: best of 5 runs, each a fresh process. peak = its ru_maxrss; a\n");
  std::printf("spawned `true` peaks at %ld KB here. own = the reading process's VmHWM.\n\n",
              floor.peakKilobytes);
  std::printf("%-7s %5s  %-10s %9s %9s %9s %9s %6s\n", "file", "N", "reader", "ms", "ratio",
              "peak KB", "own KB", "held");
  for (const auto& [label, bytes] : {std::pair{"1 MB", "1048576"}, {"100 MB", "104857600"}}) {
    if (!Measure({self, "--make", path, bytes}, 1).ok)
      return 1;
    for (int limit : {10, 1000}) {
      const std::string n = std::to_string(limit);
      const Run ours = Measure({self, "--tail", path, n, report}, 5);
      long ownPeak = -1;
      std::size_t held = 0;
      std::ifstream(report) >> ownPeak >> held;
      struct Row {
        const char* name;
        Run run;
        bool ours;
      };
      const Row rows[] = {
          {"ours", ours, true},
          {"tail -n N", Measure({"tail", "-n", n, path}, 5), false},
          {"wc -l", Measure({"wc", "-l", path}, 5), false},
      };
      for (const Row& row : rows) {
        if (!row.run.ok) {
          std::printf("%-7s %5d  %-10s %9s\n", label, limit, row.name, "failed");
          continue;
        }
        std::printf("%-7s %5d  %-10s %9.2f %9.2f %9ld", label, limit, row.name,
                    row.run.milliseconds, row.run.milliseconds / ours.milliseconds,
                    row.run.peakKilobytes);
        if (row.ours)
          std::printf(" %9ld %6zu", ownPeak, held);
        std::printf("\n");
      }
    }
  }
  std::filesystem::remove_all(folder);
  return 0;
}
