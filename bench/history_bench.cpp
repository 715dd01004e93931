// Times what the upload history adds: the SHA-256 fed by the preview decoder's reads while a
// photo is added, and opening a history of 10,000 photos at its first page.
#include <glib.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "history/history_thumbnail.h"
#include "history/upload_history.h"
#include "jpeg_maker.h"
#include "platform/files/sha256_digest.h"
#include "platform/image/jpeg_preview.h"
#include "sandbox.h"

namespace ostrel {
namespace {

using Clock = std::chrono::steady_clock;

// Measures in two stages, all inside one sandbox folder. First it writes two sets of seeded JPEGs
// and times the thumbnail decode of each file four ways, with and without hashing, printing every
// way's cost relative to the plain decode. Then it fills a history database and reopens it
// repeatedly, timing the open, the first page, a name search and a full read. The filling has to
// come before the reopening, since both work on the same data folder. Timings keep the lowest of
// several rounds, so a passing slowdown of the machine drops out.
double Milliseconds(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The peer: GLib's SHA-256 fed the same way.
class GChecksumFeed final : public ReadFeed {
 public:
  GChecksumFeed() : checksum_(g_checksum_new(G_CHECKSUM_SHA256)) {}
  // The object owns the checksum from its constructor on, so it is freed here exactly once.
  ~GChecksumFeed() { g_checksum_free(checksum_); }
  void Feed(const void* bytes, std::size_t size) override {
    g_checksum_update(checksum_, static_cast<const guchar*>(bytes), static_cast<gssize>(size));
  }
  // Asking GLib for the string closes the checksum, and later updates are refused, so this comes
  // after the last Feed. GLib keeps ownership of the returned text; the std::string is a copy.
  std::string Hex() const { return g_checksum_get_string(checksum_); }

 private:
  GChecksum* checksum_;
};

std::vector<std::string> MakePhotos(const std::string& folder, const char* label, int count,
                                    int width, int height) {
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i)
    files.push_back(folder + "/" + label + "_" + std::to_string(i) + ".jpg");
  std::vector<std::thread> writers;
  // hardware_concurrency may return 0 when the count is unknown; the inner max turns that into one
  // writer. Six is the upper limit.
  const unsigned threads = std::min(6u, std::max(1u, std::thread::hardware_concurrency()));
  for (unsigned t = 0; t < threads; ++t) {
    // `t` is captured by value because the loop goes on changing it. The rest is by reference,
    // which holds because the threads are joined before this function returns.
    writers.emplace_back([&, t] {
      // Each thread strides through the list: with 6 threads, thread 1 writes files 1, 7, 13 and
      // so on, so no two write the same file. The seed depends on the file's index, so the
      // pictures don't change with the number of threads.
      for (std::size_t i = t; i < files.size(); i += threads)
        test::WriteJpeg(files[i], width, height,
                        test::PhotoLikePainter(width, height, 20260101 + i), {.quality = 90});
    });
  }
  for (std::thread& writer : writers)
    writer.join();
  return files;
}

// The order matters: HashCost casts 0 to 3 to these values, takes index 0 as the baseline and
// labels its rows by the same index.
enum class Way { kPlain, kFed, kGChecksumFed, kSecondPass };

// Milliseconds for one file, one way, on this thread.
double AddOne(const std::string& file, Way way) {
  const auto start = Clock::now();
  switch (way) {
    case Way::kPlain:
      MakeJpegThumbnail(file);
      break;
    case Way::kFed: {
      Sha256Digest digest;
      MakeJpegThumbnail(file, &digest);
      // The result is dropped, but finishing the hash belongs to its cost and so has to fall
      // inside the timed span.
      digest.Hex();
      break;
    }
    case Way::kGChecksumFed: {
      GChecksumFeed digest;
      MakeJpegThumbnail(file, &digest);
      digest.Hex();
      break;
    }
    case Way::kSecondPass:
      MakeJpegThumbnail(file);
      Sha256OfFile(file);
      break;
  }
  return Milliseconds(start);
}

// Each file goes every way one after the other, so a change in the machine's load meets all
// ways alike; a file's time is its best of the rounds, a way's time the sum over the files.
void HashCost(const std::vector<std::string>& files, const char* what) {
  constexpr int kWays = 4, kRounds = 3;
  std::vector<std::array<double, kWays>> best(files.size());
  for (auto& times : best)
    times.fill(1e300);
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t f = 0; f < files.size(); ++f) {
      for (int w = 0; w < kWays; ++w) {
        // Rotates which way goes first, so none always gains or loses from its place. For file 1
        // in round 2 the order is 3, 0, 1, 2.
        const int way = (w + static_cast<int>(f) + round) % kWays;
        best[f][way] = std::min(best[f][way], AddOne(files[f], static_cast<Way>(way)));
      }
    }
  }
  double total[kWays] = {};
  std::uintmax_t bytes = 0;
  for (std::size_t f = 0; f < files.size(); ++f) {
    for (int way = 0; way < kWays; ++way)
      total[way] += best[f][way];
    bytes += std::filesystem::file_size(files[f]);
  }
  std::printf("\nadding %zu photos of %s (%.0f KB each), preview decode, one core, best of %d:\n",
              files.size(), what, bytes / 1024.0 / files.size(), kRounds);
  const double plain = total[0];
  std::printf("  %-44s %8.0f ms\n", "without hash", plain);
  const char* names[] = {"", "with the Sha256Digest feed (ours)", "with a GChecksum feed (GLib)",
                         "decode, then Sha256OfFile (a second pass)"};
  for (int way = 1; way < kWays; ++way) {
    std::printf("  %-44s %8.0f ms  %.3fx%s\n", names[way], total[way], total[way] / plain,
                way == 1 ? " (target < 1.10)" : "");
  }
}

// A history of `runs` runs of `perRun` photos, each with a thumbnail of a real picture.
void FillHistory(const std::string& dataDir, int runs, int perRun) {
  std::vector<std::string> thumbnails;
  // Sixteen pictures are encoded before the clock starts and then shared among the photos, so the
  // write time below holds no JPEG encoding.
  for (int i = 0; i < 16; ++i) {
    RgbImage picture;
    picture.width = 400;
    picture.height = 300;
    picture.pixels.resize(400 * 300 * 3);
    const test::RowPainter paint = test::PhotoLikePainter(400, 300, 7 + i);
    for (int y = 0; y < 300; ++y)
      paint(y, picture.Pixel(0, y));
    thumbnails.push_back(HistoryThumbnailJpeg(picture));
  }
  UploadHistory history(dataDir);
  const auto start = Clock::now();
  for (int r = 0; r < runs; ++r) {
    // Runs start an hour apart and their photos are stamped one second apart, so 500 photos end
    // well before the next run begins.
    const std::int64_t run =
        history.BeginRun({1700000000 + r * 3600, HistoryProtocol::kFtp, "dir", "5512"}).id;
    for (int p = 0; p < perRun; ++p) {
      // Numbers photos across all runs, giving each its own path and size. With 500 per run, run 2
      // photo 5 is 1005 and takes thumbnail 13.
      const int n = r * perRun + p;
      history.RecordPhoto(
          run, {"/home/user/Фото/IMG_" + std::to_string(n) + ".jpg", 3000000 + n, 1700000000,
                std::string(64, 'a'), thumbnails[n % 16], 1700000000 + r * 3600 + p});
    }
    history.EndRun(run, {1700000000 + r * 3600 + perRun, RunOutcome::kFinished, 0});
  }
  const double ms = Milliseconds(start);
  std::printf(
      "\nhistory of %d photos in %d runs written in %.0f ms (%.2f ms per photo, one "
      "transaction each), thumbnails of %zu to %zu bytes, file %.1f MB\n",
      runs * perRun, runs, ms, ms / (runs * perRun),
      std::min_element(thumbnails.begin(), thumbnails.end(),
                       [](auto& a, auto& b) { return a.size() < b.size(); })
          ->size(),
      std::max_element(thumbnails.begin(), thumbnails.end(),
                       [](auto& a, auto& b) { return a.size() < b.size(); })
          ->size(),
      std::filesystem::file_size(dataDir + "/history.sqlite") / 1e6);
}

struct OpenTimes {
  double open = 1e300, firstPage = 1e300, search = 1e300, everything = 1e300, bareOpen = 1e300;
};

// The folder must already hold a history with at least one run, because front() is called on the
// list of runs unchecked.
void Opening(const std::string& dataDir) {
  constexpr int kRounds = 5, kPage = 100;
  OpenTimes best;
  std::size_t all = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    // Built anew each round and alive until the round ends, so the bare SQLite open below happens
    // while this one is still open.
    UploadHistory history(dataDir);
    best.open = std::min(best.open, Milliseconds(start));

    start = Clock::now();
    const std::vector<RunRow> runs = history.Runs(50);
    const std::vector<PhotoRow> photos = history.PhotosOfRun(runs.front().id, kPage);
    for (const PhotoRow& photo : photos)
      history.Thumbnail(photo.id);
    best.firstPage = std::min(best.firstPage, Milliseconds(start));

    start = Clock::now();
    history.FindByName("img_12", kPage);
    best.search = std::min(best.search, Milliseconds(start));

    // The peer: the whole history at once, every run's photos with their thumbnails.
    start = Clock::now();
    // Reset each round; otherwise the printed count would add up over all five.
    all = 0;
    // The limits here lie far above the 20 runs of 500 photos that main writes, so nothing is cut
    // off.
    for (const RunRow& run : history.Runs(1000)) {
      for (const PhotoRow& photo : history.PhotosOfRun(run.id, 1000000)) {
        history.Thumbnail(photo.id);
        ++all;
      }
    }
    best.everything = std::min(best.everything, Milliseconds(start));

    // The floor of opening: SQLite's own open and one read of the schema.
    start = Clock::now();
    sqlite3* db = nullptr;
    sqlite3_open_v2((dataDir + "/history.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite puts off reading the file until the first statement, so without this query the open
    // alone would show almost no cost.
    sqlite3_exec(db, "SELECT count(*) FROM runs", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    best.bareOpen = std::min(best.bareOpen, Milliseconds(start));
  }
  std::printf("opening it, best of %d (the file in the page cache):\n", kRounds);
  std::printf("  %-52s %8.2f ms (bare sqlite3_open + one read: %.2f ms)\n",
              "UploadHistory opened (WAL, migration check, quick_check)", best.open, best.bareOpen);
  std::printf("  %-52s %8.2f ms\n", "first page: 50 runs, 100 photos and their thumbnails",
              best.firstPage);
  // Adds two separate minimums, which may come from different rounds.
  std::printf("  %-52s %8.2f ms  (target: open + first page < 1000 ms)\n", "open + first page",
              best.open + best.firstPage);
  std::printf("  %-52s %8.2f ms\n", "search by name, first 100 hits", best.search);
  std::printf("  %-52s %8.2f ms  paged first page is %.0fx as fast\n",
              ("peer: all " + std::to_string(all) + " photos with thumbnails at once").c_str(),
              best.everything, best.everything / best.firstPage);
}

}  // namespace
}  // namespace ostrel

int main() {
  using namespace ostrel;
  test::Sandbox sandbox;
  const std::string folder = sandbox.Path("photos");
  std::filesystem::create_directories(folder);
  std::printf("history benchmark: photo-like JPEGs at quality 90 from a fixed seed\n");
  HashCost(MakePhotos(folder, "3mp", 500, 2000, 1500), "3 MP (2000x1500)");
  HashCost(MakePhotos(folder, "12mp", 50, 4000, 3000), "12 MP (4000x3000)");
  const std::string dataDir = sandbox.Path("data");
  // 20 runs of 500 photos make the 10,000.
  FillHistory(dataDir, 20, 500);
  Opening(dataDir);
  return 0;
}
