// Two real `ostrel` processes of one user on the test display: only one shows a window.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sandbox.h"

namespace ostrel::test {
namespace {

using namespace std::chrono_literals;

constexpr char kStart[] = "Начало программы";
constexpr char kEnd[] = "Конец программы";

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// One user's folders: data, configuration and the runtime folder the instances meet in.
class UserFolders {
 public:
  UserFolders() {
    std::filesystem::create_directories(sandbox_.Path("runtime"));
    std::filesystem::permissions(sandbox_.Path("runtime"), std::filesystem::perms::owner_all);
  }

  std::vector<std::string> Environment() const {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      if (text.rfind("XDG_", 0) != 0)
        env.push_back(text);
    }
    env.push_back("XDG_DATA_HOME=" + sandbox_.Path("data"));
    env.push_back("XDG_CONFIG_HOME=" + sandbox_.Path("config"));
    env.push_back("XDG_RUNTIME_DIR=" + sandbox_.Path("runtime"));
    env.push_back("GDK_BACKEND=x11");
    env.push_back("NO_AT_BRIDGE=1");
    return env;
  }

  std::string Journal() const {
    std::string all;
    const std::filesystem::path log = sandbox_.Path("data/TALVERMARK/ostrel/Log");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(log, error)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      all += bytes.str();
    }
    return all;
  }

 private:
  Sandbox sandbox_;
};

// A running `ostrel`, killed if the test leaves it behind.
class Program {
 public:
  explicit Program(const UserFolders& user) {
    const std::string binary = std::string(OSTREL_BINARY_DIR) + "/ostrel";
    std::vector<std::string> env = user.Environment();
    std::vector<char*> envp;
    for (auto& entry : env)
      envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(
            nullptr, argv, envp.data(),
            static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                     G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &pid_, &error)) {
      ADD_FAILURE() << "cannot start " << binary << ": " << error->message;
      g_error_free(error);
      pid_ = -1;
    }
  }
  ~Program() {
    if (Running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }

  bool Running() {
    if (pid_ < 0 || status_)
      return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_)
      status_ = status;
    return !status_;
  }

  // The exit status once it has ended, none while it runs after `timeout`.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout) {
    if (!WaitFor([this] { return !Running(); }, timeout) || !status_)
      return std::nullopt;
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
  }

  std::optional<int> Terminate() {
    kill(pid_, SIGTERM);
    return WaitExit(20s);
  }

 private:
  GPid pid_ = -1;
  std::optional<int> status_;
};

std::string Xdotool(const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>("xdotool")};
  for (const auto& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  gchar* out = nullptr;
  g_spawn_sync(nullptr, argv.data(), nullptr,
               static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
               nullptr, &out, nullptr, nullptr, nullptr);
  std::string result = out ? out : "";
  g_free(out);
  return result;
}

// The program's visible windows of a real size (not its 1×1 helper windows).
std::vector<std::string> VisibleWindows(pid_t pid) {
  std::istringstream ids(Xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}));
  std::vector<std::string> windows;
  for (std::string id; ids >> id;) {
    const std::string shape = Xdotool({"getwindowgeometry", "--shell", id});
    if (shape.find("WIDTH=1\n") == std::string::npos)
      windows.push_back(id);
  }
  return windows;
}

std::string FocusedWindowPid() {
  std::string window = Xdotool({"getwindowfocus"});
  while (!window.empty() && window.back() == '\n')
    window.pop_back();
  std::string pid = Xdotool({"getwindowpid", window});
  while (!pid.empty() && pid.back() == '\n')
    pid.pop_back();
  return pid;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs a display (scripts/with-session.sh)";
  }

  // Started and showing its window.
  static void WaitShown(Program& program, const UserFolders& user) {
    ASSERT_TRUE(WaitFor(
        [&] {
          return Count(user.Journal(), kStart) >= 1 && !VisibleWindows(program.pid()).empty();
        },
        30s))
        << "the first instance shows no window";
  }
};

TEST_F(SingleInstanceTest, ASecondInstancePresentsTheFirstAndEndsWithoutAJournalLine) {
  UserFolders user, otherUser;
  Program first(user);
  WaitShown(first, user);
  // Another window takes the focus away from the first.
  Program other(otherUser);
  WaitShown(other, otherUser);
  const std::string otherWindow = VisibleWindows(other.pid()).front();
  Xdotool({"windowfocus", "--sync", otherWindow});
  ASSERT_TRUE(WaitFor([&] { return FocusedWindowPid() == std::to_string(other.pid()); }, 10s));

  Program second(user);
  EXPECT_EQ(second.WaitExit(30s), std::optional<int>(0));
  EXPECT_TRUE(WaitFor([&] { return FocusedWindowPid() == std::to_string(first.pid()); }, 10s))
      << "the first window did not come to the front";
  EXPECT_TRUE(first.Running());
  const std::string journal = user.Journal();
  EXPECT_EQ(Count(journal, kStart), 1u);
  EXPECT_EQ(Count(journal, kEnd), 0u);

  EXPECT_EQ(first.Terminate(), std::optional<int>(0));
  EXPECT_EQ(other.Terminate(), std::optional<int>(0));
  EXPECT_EQ(Count(user.Journal(), kEnd), 1u);
}

TEST_F(SingleInstanceTest, TwoStartedAtOnceShowOneWindow) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    UserFolders user;
    Program a(user), b(user);
    ASSERT_TRUE(WaitFor([&] { return !a.Running() || !b.Running(); }, 30s))
        << "both instances keep running";
    Program& survivor = a.Running() ? a : b;
    Program& ended = a.Running() ? b : a;
    EXPECT_EQ(ended.WaitExit(1s), std::optional<int>(0));
    WaitShown(survivor, user);
    EXPECT_EQ(VisibleWindows(survivor.pid()).size(), 1u);
    EXPECT_EQ(Count(user.Journal(), kStart), 1u);
    EXPECT_EQ(survivor.Terminate(), std::optional<int>(0));
  }
}

TEST_F(SingleInstanceTest, AnInstanceThatWasKilledDoesNotKeepTheNextFromStarting) {
  UserFolders user;
  {
    Program killed(user);
    WaitShown(killed, user);
    kill(killed.pid(), SIGKILL);
    ASSERT_TRUE(killed.WaitExit(10s));
  }
  Program next(user);
  ASSERT_TRUE(WaitFor([&] { return Count(user.Journal(), kStart) == 2; }, 30s));
  WaitShown(next, user);
  EXPECT_EQ(next.Terminate(), std::optional<int>(0));
}

}  // namespace
}  // namespace ostrel::test
