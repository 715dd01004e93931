#pragma once

// A main window over a sandbox, pointed at a fresh local service, whose UI side the test
// plays by handling every posted message as it arrives.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/settings_form.h"
#include "auth/auth_controller.h"
#include "local_service.h"
#include "platform/text/local_time.h"
#include "queue/queue_controller.h"
#include "queue_fixture.h"
#include "upload/upload_controller.h"

namespace ostrel::test {

enum class UploadMode { kFtpPassive, kFtpActive, kHttp };

inline std::string ModeName(const ::testing::TestParamInfo<UploadMode>& info) {
  switch (info.param) {
    case UploadMode::kFtpPassive:
      return "FtpPassive";
    case UploadMode::kFtpActive:
      return "FtpActive";
    case UploadMode::kHttp:
      return "Http";
  }
  return "Unknown";
}

class UploadFixture : public QueueFixture {
 protected:
  void SetUp() override {
    QueueFixture::SetUp();
    sandbox.WriteFile("app/ostrel.ini", service.InstallationText());
    Restart();
    std::filesystem::create_directories(TempDir());
    if (const char* old = getenv("TMPDIR"))
      oldTmp_ = old;
    setenv("TMPDIR", TempDir().c_str(), 1);
  }
  void TearDown() override {
    if (dlg)
      dlg->upload->StopUploadWorker();
    QueueFixture::TearDown();
    oldTmp_.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", oldTmp_.c_str(), 1);
  }

  void Restart() {
    QueueFixture::Restart();
    dlg->messages.SetWake([this] {
      std::lock_guard lock(wakeMutex_);
      woken_ = true;
      wake_.notify_all();
    });
    page.Add("authServer").value = service.AuthServer();
    page.Add("authLogin").value = "demo";
    page.Add("authPassword").value = "demo";
    dlg->auth->target = service.DemoTarget();
    page.Add("StartUpload").className = "StartEnabled";
    page.Add("StopUpload").className = "StopDisabled";
  }

  void UseMode(UploadMode mode) {
    dlg->form->settings.useHttp = mode == UploadMode::kHttp ? 1 : 0;
    dlg->form->settings.ftpPassive = mode == UploadMode::kFtpActive ? 0 : 1;
  }

  // Handles posted messages as the UI thread would until `done` holds; false on time-out.
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      DrainMessages();
      if (done())
        return true;
      std::unique_lock lock(wakeMutex_);
      if (std::chrono::steady_clock::now() >= deadline)
        return false;
      wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return woken_; });
      woken_ = false;
    }
  }

  // Clicks the start button and plays the UI until the run has ended.
  // Clicks the start button and plays the UI until the run has started (or was refused).
  void StartUpload() {
    dlg->upload->OnStartUpload(nullptr);
    FinishAuthorization();
  }
  void RunUpload() {
    StartUpload();
    ASSERT_TRUE(dlg->upload->WorkerExists()) << Journal();
    ASSERT_TRUE(PumpUntil([this] { return !dlg->upload->WorkerExists(); }))
        << "the run did not end";
    DrainMessages();
  }

  // Queues an image of the photos folder (a real JPEG, so a preview can be made).
  std::string QueueImage(const std::string& name, int width = 64, int height = 48) {
    const std::string path = Image(name, width, height);
    dlg->queue->AddImageFile(path);
    return path;
  }

  std::string Journal() const {
    std::string all;
    for (const std::string& text : JournalTexts())
      all += text + "\n";
    return all;
  }
  bool JournalHas(const std::string& text) const {
    for (const std::string& line : JournalTexts()) {
      if (line == text)
        return true;
    }
    return false;
  }
  std::size_t QueueFiles() const {
    std::size_t count = 0;
    for (const std::string& name : UploadNames())
      count += name.ends_with(".txt") ? 1 : 0;
    return count;
  }
  // The run directories the service's FTP server made, in the order it was asked.
  std::vector<std::string> MadeDirectories() const {
    std::vector<std::string> made;
    for (const FtpCommand& c : service.FtpCommands()) {
      if (c.command == "MKD")
        made.push_back(c.argument);
    }
    return made;
  }
  std::string TempDir() const { return sandbox.Path("tmp"); }
  // Where the descriptors are made.
  std::string OwnTempDir() const { return TempDir() + "/ostrel-" + std::to_string(getuid()); }
  static std::string Success(const std::string& path) {
    return "Файл: \"" + path + "\" успешно загружен.";
  }

  LocalService service;
  std::string oldTmp_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool woken_ = false;
};

}  // namespace ostrel::test
