// A process killed at random moments while it adds a folder leaves only whole queue entries,
// which the next start restores, and previews without a queue file, which it removes; one
// killed during an upload leaves descriptor temporaries that the next start removes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "app/settings_form.h"
#include "app_paths_in.h"
#include "auth/auth_controller.h"
#include "fake_page.h"
#include "fake_shell.h"
#include "jpeg_maker.h"
#include "local_service.h"
#include "platform/files/directory_listing.h"
#include "platform/files/temp_file.h"
#include "queue/queue_controller.h"
#include "queue/queue_file.h"
#include "sandbox.h"
#include "scoped_env.h"
#include "ui/ostrel_dlg.h"
#include "upload/upload_controller.h"
#include "wait_for.h"

namespace ostrel {
namespace {

constexpr int kImages = 200;
constexpr int kKills = 20;

std::size_t QueueFileCount(const std::string& uploadDir) {
  const auto entries = ListDirectory(uploadDir, ".txt");
  return entries ? entries->size() : 0;
}

// Previews in the queue folder whose queue file is not there.
std::vector<std::string> LonePreviews(const std::string& uploadDir) {
  std::vector<std::string> lone;
  if (const auto previews = ListDirectory(uploadDir, ".txt.bmp")) {
    for (const DirectoryEntry& preview : *previews) {
      const std::string name = preview.name.substr(0, preview.name.size() - 4);
      if (!std::filesystem::exists(uploadDir + "/" + name))
        lone.push_back(preview.name);
    }
  }
  return lone;
}

// The child: adds the folder and ends; the parent kills it somewhere on the way.
[[noreturn]] void AddFolderAndExit(const std::string& root, const std::string& folder) {
  COstrelDlg dlg(test::AppPathsIn(root));
  dlg.queue->AddImageFolder(folder);
  _exit(0);
}

// Kills the child once it has written `target` queue files (or at once, for 0); with
// `betweenFiles`, once it has also renamed a preview into place whose queue file is not
// written yet.
void KillAfter(pid_t child, const std::string& uploadDir, std::size_t target, bool betweenFiles) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (
      (QueueFileCount(uploadDir) < target || (betweenFiles && LonePreviews(uploadDir).empty())) &&
      std::chrono::steady_clock::now() < deadline) {
    if (waitpid(child, nullptr, WNOHANG) == child)
      return;  // it finished first
    std::this_thread::yield();
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST(QueueKill, EveryQueueFileLeftBehindIsWholeAndRestores) {
  test::Sandbox sandbox;
  const std::string folder = sandbox.Path("photos");
  std::filesystem::create_directories(folder);
  for (int i = 0; i < kImages; ++i) {
    ASSERT_TRUE(test::WriteJpeg(folder + "/img_" + std::to_string(i) + ".jpg", 320, 240,
                                test::PhotoLikePainter(320, 240, i)));
  }
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));

  std::size_t lonePreviews = 0;  // found after the kills, before the restores
  for (int round = 0; round < kKills; ++round) {
    const std::string root = sandbox.Path("run" + std::to_string(round));
    const AppPaths paths = test::AppPathsIn(root);
    std::filesystem::create_directories(paths.uploadDir);
    const std::size_t target = std::uniform_int_distribution<std::size_t>(0, kImages - 1)(random);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
      AddFolderAndExit(root, folder);
    // Every other round aims at the moment between an entry's preview and its queue file.
    const bool betweenFiles = round % 2 == 1;
    KillAfter(child, paths.uploadDir, target, betweenFiles);
    lonePreviews += LonePreviews(paths.uploadDir).size();

    // Every queue file names one of the images, whole, and has its whole preview.
    const auto queueFiles = ListDirectory(paths.uploadDir, ".txt");
    ASSERT_TRUE(queueFiles);
    for (const DirectoryEntry& entry : *queueFiles) {
      const std::string queueFile = paths.uploadDir + "/" + entry.name;
      const std::string image = ReadQueueFileImagePath(queueFile);
      EXPECT_TRUE(std::filesystem::exists(image)) << entry.name;
      std::ifstream in(queueFile, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(bytes, QueueFileBytes(image)) << entry.name;
      EXPECT_EQ(std::filesystem::file_size(queueFile + ".bmp"), 14u + 40u + 100u * 75u * 3u)
          << entry.name;
    }

    // The next start shows each of them and says nothing is wrong.
    test::FakePage page;
    test::FakeShell shell;
    COstrelDlg dlg(paths);
    dlg.Attach(&page, &shell);
    dlg.queue->RestoreQueue();
    EXPECT_EQ(page.CallsOf("AppendImage").size(), queueFiles->size()) << "round " << round;
    EXPECT_EQ(dlg.queue->book().count(), static_cast<int>(queueFiles->size()));
    for (const std::string& script : page.CallsOf("AppendLog")) {
      EXPECT_EQ(script.find("Ошибка"), std::string::npos) << script;
    }
    for (const auto& file : std::filesystem::directory_iterator(paths.uploadDir)) {
      EXPECT_NE(file.path().filename().string().front(), '.') << file.path();
    }
    EXPECT_EQ(LonePreviews(paths.uploadDir), std::vector<std::string>{}) << "round " << round;
  }
  // The rounds aimed between the two files did meet lone previews, so the check above saw some.
  EXPECT_GT(lonePreviews, 0u);
  std::printf("lone previews after %d kills: %zu\n", kKills, lonePreviews);
}

std::size_t TempFileCount() {
  if (!std::filesystem::exists(OwnTempFolder()))
    return 0;
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(OwnTempFolder()), {}));
}

// The child: starts an HTTP upload of the queue and lets its worker run on alone.
[[noreturn]] void UploadAndWait(const std::string& root, const std::string& authServer) {
  test::FakePage page;
  test::FakeShell shell;
  page.Add("authServer").value = authServer;
  page.Add("authLogin").value = "demo";
  page.Add("authPassword").value = "demo";
  page.Add("StartUpload").className = "StartEnabled";
  page.Add("StopUpload").className = "StopDisabled";
  COstrelDlg dlg(test::AppPathsIn(root));
  dlg.Attach(&page, &shell);
  dlg.form->settings.useHttp = 1;
  dlg.upload->OnStartUpload(nullptr);
  while (dlg.auth->Waiting()) {
    usleep(5000);
    dlg.DeliverPostedMessages();
  }
  for (;;)
    pause();
}

TEST(QueueKill, DescriptorsOfAKilledUploadAreRemovedAtTheNextStart) {
  test::Sandbox sandbox;
  test::ScopedEnv tmp("TMPDIR", sandbox.Path("tmp").c_str());
  std::filesystem::create_directories(sandbox.Path("tmp"));
  test::LocalService service;
  service.Configure(R"({"upload_delay": 5})");  // each entry's descriptor lives 5 s
  const std::string root = sandbox.Path("run");
  const AppPaths paths = test::AppPathsIn(root);
  std::filesystem::create_directories(paths.uploadDir);
  sandbox.WriteFile("run/app/ostrel.ini", service.InstallationText());
  ASSERT_TRUE(test::WriteJpeg(sandbox.Path("a.jpg"), 64, 48, test::PhotoLikePainter(64, 48, 1)));
  WriteQueueFile(paths.uploadDir + "/1213012345_0.txt", sandbox.Path("a.jpg"));

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    UploadAndWait(root, service.AuthServer());
  const bool sending = test::WaitFor([] { return TempFileCount() > 0; }, std::chrono::seconds(20));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(sending) << "the upload never made its descriptor";
  ASSERT_EQ(TempFileCount(), 1u) << "the kill left the descriptor behind";

  test::FakePage page;
  test::FakeShell shell;
  COstrelDlg dlg(paths);
  dlg.Attach(&page, &shell);
  dlg.OnStartupLoad();
  EXPECT_EQ(TempFileCount(), 0u);
  EXPECT_EQ(page.CallsOf("AppendImage").size(), 1u) << "the entry itself stays queued";
}

}  // namespace
}  // namespace ostrel
