// Times the making of previews against other thumbnailers on the same files in the same run:
// a folder of photo-like JPEGs (50 of 12 MP, 20 of 24 MP, made from a fixed seed); then a
// folder of 100 photos of which 10 are progressive, added with the pool's memory budget on
// and off, for the peak memory and the wall time.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_paths_in.h"
#include "fake_page.h"
#include "fake_shell.h"
#include "jpeg_maker.h"
#include "platform/image/jpeg_preview.h"
#include "queue/preview_pool.h"
#include "queue/queue_controller.h"
#include "queue/queue_file.h"
#include "sandbox.h"
#include "ui/ostrel_dlg.h"

namespace ostrel {
namespace {

using Clock = std::chrono::steady_clock;

// The machine may be busy with other work: each measurement runs a few times, its best counts.
constexpr int kRepeats = 3;

struct Set {
  const char* label;
  int width, height, count;
  std::vector<std::string> files;
  bool progressive = false;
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
                      test::PhotoLikePainter(set.width, set.height, s),
                      {.quality = 90, .progressive = set.progressive});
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

// Milliseconds per file of the bare decoding at the scale and settings our previews use
// (1/8, RGB, no fancy upsampling), rows thrown away: the floor of a preview in this process.
double DecodeFloorPerImage(const Set& set) {
  std::vector<JSAMPLE> row;
  const auto start = Clock::now();
  for (const std::string& file : set.files) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
      return -1;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);  // the bench's own files are well formed
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, in);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    row.resize(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW rows[1] = {row.data()};
      jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(in);
  }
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

// The process's peak resident memory in megabytes (VmHWM).
double PeakResidentMegabytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status)
    return -1;
  char line[256];
  long kilobytes = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1)
      break;
  }
  std::fclose(status);
  return kilobytes / 1024.0;
}

struct FolderRun {
  double seconds = -1, peakMegabytes = -1;
};

// The folder's JPEG files in name order, as a folder add lists them.
std::vector<std::string> ListImages(const std::string& folder) {
  std::vector<std::string> images;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    images.push_back(entry.path().string());
  std::sort(images.begin(), images.end());
  return images;
}

// Adds the folder the way the adding loop does, in a child process of its own (so its peak
// memory is its own): the previews made ahead on a pool of one thread per core, with or
// without the memory budget, and taken in name order, each renamed into the queue folder
// beside its queue file (written and flushed, the loop's own cost). The window's page calls
// and journal lines are left out.
FolderRun AddFolderInChild(const std::string& root, const std::string& folder, bool budget) {
  int ends[2];
  if (pipe(ends) != 0)
    return {};
  const pid_t child = fork();
  if (child == 0) {
    FolderRun run;
    {
      const std::string queueFolder = root + "/Upload";
      std::filesystem::create_directories(queueFolder);
      const std::vector<std::string> images = ListImages(folder);
      PreviewPool::Options options{.threadCount = std::thread::hardware_concurrency()};
      if (!budget)
        options.memoryBudget = UINT64_MAX;
      PreviewPool pool(options);
      const auto start = Clock::now();
      PreviewBatch batch(pool, queueFolder, images);
      for (std::size_t i = 0; i < images.size(); ++i) {
        const std::string entry = queueFolder + "/1213012345_" + std::to_string(i) + ".txt";
        const std::optional<PreparedPreview> preview = batch.Take(images[i]);
        if (preview && preview->ok())
          std::rename(preview->file.c_str(), (entry + ".bmp").c_str());
        WriteQueueFile(entry, images[i]);
      }
      run.seconds = Seconds(start);
    }
    run.peakMegabytes = PeakResidentMegabytes();
    _exit(write(ends[1], &run, sizeof run) == sizeof run ? 0 : 1);
  }
  close(ends[1]);
  FolderRun run;
  if (read(ends[0], &run, sizeof run) != sizeof run)
    run = {};
  close(ends[0]);
  waitpid(child, nullptr, 0);
  return run;
}

// 100 photos: 90 of 12 MP and 10 progressive of 24 MP, the progressive ones either in a row
// (on every core at once they would hold their coefficient buffers together) or every tenth.
void BudgetedFolder(test::Sandbox& sandbox, unsigned& seed, bool inARow) {
  const std::string folder = sandbox.Path(inARow ? "in-a-row" : "every-tenth");
  std::filesystem::create_directories(folder);
  Set progressive{"progressive", 6000, 4000, 0, {}, true};
  std::vector<std::thread> writers;
  for (int i = 0; i < 100; ++i) {
    const bool isProgressive = inARow ? i >= 45 && i < 55 : i % 10 == 5;
    char name[16];
    std::snprintf(name, sizeof name, "/%03d.jpg", i);
    const std::string path = folder + name;
    if (isProgressive)
      progressive.files.push_back(path);
    writers.emplace_back([path, isProgressive, s = seed++] {
      const int width = isProgressive ? 6000 : 4000, height = isProgressive ? 4000 : 3000;
      test::WriteJpeg(path, width, height, test::PhotoLikePainter(width, height, s),
                      {.quality = 90, .progressive = isProgressive});
    });
  }
  for (std::thread& writer : writers)
    writer.join();

  // Interleaved rounds, so both meet the same load of the machine; a busy machine moves a
  // folder's time more than one image's, so there are more of them.
  constexpr int kFolderRounds = 5;
  FolderRun on{1e9, 0}, off{1e9, 0};
  for (int r = 0; r < kFolderRounds; ++r) {
    const std::string round = folder + "-" + std::to_string(r);
    for (bool budget : {true, false}) {
      const FolderRun run = AddFolderInChild(round + (budget ? "-on" : "-off"), folder, budget);
      FolderRun& best = budget ? on : off;
      best.seconds = std::min(best.seconds, run.seconds);
      best.peakMegabytes = std::max(best.peakMegabytes, run.peakMegabytes);
    }
  }
  double ours = 1e9, floor = 1e9;
  for (int r = 0; r < kRepeats; ++r) {
    ours = std::min(ours, OursPerImage(folder + "-ours-" + std::to_string(r), progressive));
    floor = std::min(floor, DecodeFloorPerImage(progressive));
  }
  std::printf(
      "\nfolder of 100 photos, 10 progressive 6000x4000 %s, %u pool threads, best wall time "
      "and highest peak of %d rounds (budget %.0f MB):\n",
      inARow ? "in a row" : "every tenth", std::thread::hardware_concurrency(), kFolderRounds,
      PreviewMemoryBudget(PhysicalMemoryBytes()) / 1048576.0);
  std::printf("  budget on:  %6.2f s  peak %6.1f MB (target < 300 MB)\n", on.seconds,
              on.peakMegabytes);
  std::printf("  budget off: %6.2f s  peak %6.1f MB\n", off.seconds, off.peakMegabytes);
  std::printf("  target: wall time on/off <= 1.15: %.2f\n", on.seconds / off.seconds);
  std::printf("  peak on/off: %.2f\n", on.peakMegabytes / off.peakMegabytes);
  std::printf("  the progressive ones on one core: ours %.1f ms/image, in-process decode %.1f\n",
              ours, floor);
  std::printf("  target: ours/in-process decode <= 1.05: %.2f\n", ours / floor);
}

void Row(const char* name, double ms, double ours) {
  if (ms < 0) {
    std::printf("  %-28s not installed or failed\n", name);
  } else {
    std::printf("  %-28s %8.1f ms/image   ours is %.2fx as fast\n", name, ms, ms / ours);
  }
}

// Ours against the other thumbnailers, set by set, then the whole folder added.
void Peers(test::Sandbox& sandbox, unsigned& seed) {
  const std::string folder = sandbox.Path("photos");
  std::filesystem::create_directories(folder);
  Set sets[] = {{"12mp", 4000, 3000, 50, {}}, {"24mp", 6000, 4000, 20, {}}};
  std::vector<std::string> all;
  for (Set& set : sets) {
    MakeFiles(folder, set, seed);
    all.insert(all.end(), set.files.begin(), set.files.end());
  }
  std::printf("%zu JPEG files\n", all.size());

  for (const Set& set : sets) {
    const std::string root = sandbox.Path(std::string("run-") + set.label);
    double ours = 1e9, inProcess = 1e9, floor = 1e9, vips = 1e9;
    for (int r = 0; r < kRepeats; ++r) {
      ours = std::min(ours, OursPerImage(root + std::to_string(r), set));
      inProcess = std::min(inProcess, DecodeFloorPerImage(set));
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
    Row("libjpeg 1/8 in this process", inProcess, ours);
    Row("djpeg -scale 1/8 (floor)", floor, ours);
    Row("vipsthumbnail (one call)", vips, ours);
    Row("convert -thumbnail", magick, ours);
    std::printf("  target: ours/in-process decode <= 1.05: %.2f\n", ours / inProcess);
    if (vips > 0)
      std::printf("  target: vipsthumbnail/ours >= 1.2: %.2f\n", vips / ours);
    if (floor > 0)
      std::printf("  target: ours/djpeg floor <= 1.1: %.2f\n", ours / floor);
    std::printf("  peak memory of one thumbnail: %.1f MB (target < 64 MB)\n",
                PeakMegabytes(set.files.front()));
  }
  FolderTimes(sandbox.Path("folder"), folder, all);
}

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
  using namespace ostrel;
  const std::vector<std::string> cases(argv + 1, argv + argc);
  auto runs = [&cases](const char* name) {
    return cases.empty() || std::find(cases.begin(), cases.end(), name) != cases.end();
  };
  test::Sandbox sandbox;
  unsigned seed = 20240601;
  std::printf("preview benchmark, seed 20240601\n");
  if (runs("peers"))
    Peers(sandbox, seed);
  if (runs("budget")) {
    BudgetedFolder(sandbox, seed, true);
    BudgetedFolder(sandbox, seed, false);
  }
  return 0;
}
