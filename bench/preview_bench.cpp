// Times the making of previews against other thumbnailers on the same files in the same run:
// a folder of photo-like JPEGs (50 of 12 MP, 20 of 24 MP, made from a fixed seed).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app_paths_in.h"
#include "fake_page.h"
#include "fake_shell.h"
#include "jpeg_maker.h"
#include "platform/image/jpeg_preview.h"
#include "queue/queue_controller.h"
#include "sandbox.h"
#include "ui/ostrel_dlg.h"

namespace ostrel {
namespace {

using Clock = std::chrono::steady_clock;

struct Set {
  const char* label;
  int width, height, count;
  std::vector<std::string> files;
};

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Seconds a shell command takes, or a negative number when it fails.
double TimeCommand(const std::string& command) {
  const auto start = Clock::now();
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
    return -1;
  return Seconds(start);
}

void MakeFiles(const std::string& folder, Set& set, unsigned& seed) {
  std::vector<std::thread> writers;
  for (int i = 0; i < set.count; ++i) {
    set.files.push_back(folder + "/" + set.label + "_" + std::to_string(i) + ".jpg");
    writers.emplace_back([&set, i, s = seed++] {
      test::WriteJpeg(set.files[i], set.width, set.height,
                      test::PhotoLikePainter(set.width, set.height, s), {.quality = 90});
    });
  }
  for (std::thread& writer : writers)
    writer.join();
}

// Milliseconds per file of `CreatePreviewFile`, on this thread alone.
double OursPerImage(const std::string& root, const Set& set) {
  COstrelDlg dlg(test::AppPathsIn(root + "/ours"));
  int n = 0;
  const auto start = Clock::now();
  for (const std::string& file : set.files)
    dlg.queue->CreatePreviewFile(file, std::to_string(n++) + ".txt");
  return Seconds(start) * 1000 / set.files.size();
}

double PerImage(double seconds, std::size_t files) {
  return seconds < 0 ? -1 : seconds * 1000 / files;
}

double EachFile(const Set& set, const std::string& commandBefore, const std::string& after) {
  double total = 0;
  for (const std::string& file : set.files) {
    const double s = TimeCommand(commandBefore + " '" + file + "' " + after);
    if (s < 0)
      return -1;
    total += s;
  }
  return PerImage(total, set.files.size());
}

double VipsPerImage(const std::string& root, const Set& set) {
  std::filesystem::create_directories(root + "/vips");
  std::string command = "vipsthumbnail -s 100x100 -o '" + root + "/vips/%s.jpg'";
  for (const std::string& file : set.files)
    command += " '" + file + "'";
  return PerImage(TimeCommand(command), set.files.size());
}

// Peak resident memory a child process adds while it makes one thumbnail, in megabytes.
double PeakMegabytes(const std::string& file) {
  int ends[2];
  if (pipe(ends) != 0)
    return -1;
  const pid_t child = fork();
  if (child == 0) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    MakeJpegThumbnail(file);
    getrusage(RUSAGE_SELF, &after);
    const long grown = after.ru_maxrss - before.ru_maxrss;
    _exit(write(ends[1], &grown, sizeof grown) == sizeof grown ? 0 : 1);
  }
  close(ends[1]);
  long grown = -1;
  if (read(ends[0], &grown, sizeof grown) != sizeof grown)
    grown = -1;
  close(ends[0]);
  waitpid(child, nullptr, 0);
  return grown / 1024.0;
}

// The wall time of adding the whole folder: through the folder (previews made ahead on the
// pool) and one file after the other.
void FolderTimes(const std::string& root, const std::string& folder,
                 const std::vector<std::string>& files) {
  test::FakePage page;
  test::FakeShell shell;
  double pooled, oneByOne;
  {
    COstrelDlg dlg(test::AppPathsIn(root + "/pooled"));
    dlg.Attach(&page, &shell);
    const auto start = Clock::now();
    dlg.queue->AddImageFolder(folder);
    pooled = Seconds(start);
  }
  {
    COstrelDlg dlg(test::AppPathsIn(root + "/single"));
    dlg.Attach(&page, &shell);
    const auto start = Clock::now();
    for (const std::string& file : files)
      dlg.queue->AddImageFile(file);
    oneByOne = Seconds(start);
  }
  std::printf(
      "\nwhole folder of %zu images on %u cores: %.2f s one by one, %.2f s with the pool; "
      "speed-up %.2f (target >= 4 on 8 cores or more)\n",
      files.size(), std::thread::hardware_concurrency(), oneByOne, pooled, oneByOne / pooled);
}

void Row(const char* name, double ms, double ours) {
  if (ms < 0) {
    std::printf("  %-28s not installed or failed\n", name);
  } else {
    std::printf("  %-28s %8.1f ms/image   ours is %.2fx as fast\n", name, ms, ms / ours);
  }
}

}  // namespace
}  // namespace ostrel

int main() {
  using namespace ostrel;
  test::Sandbox sandbox;
  const std::string folder = sandbox.Path("photos");
  std::filesystem::create_directories(folder);
  Set sets[] = {{"12mp", 4000, 3000, 50, {}}, {"24mp", 6000, 4000, 20, {}}};
  unsigned seed = 20240601;
  std::vector<std::string> all;
  for (Set& set : sets) {
    MakeFiles(folder, set, seed);
    all.insert(all.end(), set.files.begin(), set.files.end());
  }
  std::printf("preview benchmark: %zu JPEG files, seed 20240601\n", all.size());

  // The machine may be busy with other work: each peer runs a few times, its best counts.
  constexpr int kRepeats = 3;
  for (const Set& set : sets) {
    const std::string root = sandbox.Path(std::string("run-") + set.label);
    double ours = 1e9, floor = 1e9, vips = 1e9;
    for (int r = 0; r < kRepeats; ++r) {
      ours = std::min(ours, OursPerImage(root + std::to_string(r), set));
      floor = std::min(floor, Installed("djpeg")
                                  ? EachFile(set, "djpeg -scale 1/8 -bmp -outfile /dev/null", "")
                                  : -1);
      vips = std::min(vips, Installed("vipsthumbnail") ? VipsPerImage(root, set) : -1);
    }
    const double magick =
        Installed("/usr/bin/convert")
            ? EachFile(set, "/usr/bin/convert", "-thumbnail 100x100 '" + root + "/im.bmp'")
            : -1;
    std::printf("\n%d images of %s (%dx%d), one core, best of %d runs:\n", set.count, set.label,
                set.width, set.height, kRepeats);
    std::printf("  %-28s %8.1f ms/image\n", "CreatePreviewFile (ours)", ours);
    Row("djpeg -scale 1/8 (floor)", floor, ours);
    Row("vipsthumbnail (one call)", vips, ours);
    Row("convert -thumbnail", magick, ours);
    if (vips > 0)
      std::printf("  target: vipsthumbnail/ours >= 1.2: %.2f\n", vips / ours);
    if (floor > 0)
      std::printf("  target: ours/djpeg floor <= 1.1: %.2f\n", ours / floor);
    std::printf("  peak memory of one thumbnail: %.1f MB (target < 64 MB)\n",
                PeakMegabytes(set.files.front()));
  }
  FolderTimes(sandbox.Path("folder"), folder, all);
  return 0;
}
