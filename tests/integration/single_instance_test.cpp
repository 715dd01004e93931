// Two real `ostrel` processes of one user on an X display: only one shows a window.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sandbox.h"
#include "wait_for.h"

namespace ostrel::test {
namespace {

using namespace std::chrono_literals;

// The journal lines the tests count. Each instance that really runs adds kStart once, so one
// kStart for two launches shows that the second one handed over.
constexpr char kStart[] = "Начало программы";
constexpr char kEnd[] = "Конец программы";

// The search goes on one character past each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// An X display of the test's own: parallel tests never take each other's keyboard focus.
class TestDisplay {
 public:
  TestDisplay() {
    int fds[2];
    // Without a pipe the name stays empty and no server is started, which SetUp turns into a
    // skipped test.
    if (pipe(fds) != 0)
      return;
    // Xvfb picks a free display itself and writes its number to this descriptor, so tests running
    // side by side need not agree on numbers.
    const std::string fd = std::to_string(fds[1]);
    char* argv[] = {const_cast<char*>("Xvfb"),
                    const_cast<char*>("-displayfd"),
                    const_cast<char*>(fd.c_str()),
                    const_cast<char*>("-screen"),
                    const_cast<char*>("0"),
                    const_cast<char*>("1280x900x24"),
                    const_cast<char*>("-nolisten"),
                    const_cast<char*>("tcp"),
                    nullptr};
    GError* error = nullptr;
    // LEAVE_DESCRIPTORS_OPEN lets the child inherit the pipe's write end, and DO_NOT_REAP_CHILD
    // leaves the child for the destructor's waitpid.
    const bool started = g_spawn_async(
        nullptr, argv, nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                 G_SPAWN_LEAVE_DESCRIPTORS_OPEN | G_SPAWN_STDOUT_TO_DEV_NULL |
                                 G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, &server_, &error);
    // The parent must drop its copy of the write end before reading. Otherwise a server that dies
    // without writing a number would never give end of file, and the read below would block for
    // good.
    close(fds[1]);
    g_clear_error(&error);
    if (started) {
      std::string number;
      char c;
      // This also waits for the server: the number arrives when the display is ready. The bytes
      // "99\n" become the name ":99"; end of file with nothing read leaves the name empty.
      while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
      if (!number.empty())
        name_ = ":" + number;
    }
    close(fds[0]);
  }
  ~TestDisplay() {
    // The guard matters because kill with a pid of -1 signals every process the user may signal.
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }
  TestDisplay(const TestDisplay&) = delete;
  TestDisplay& operator=(const TestDisplay&) = delete;

  const std::string& name() const { return name_; }

 private:
  GPid server_ = -1;
  std::string name_;
};

// The environment of this process with `changes` (NAME=value) put in.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // The '=' stays part of the name, so a change to DISPLAY= leaves a variable such as DISPLAY_X=
    // alone. An entry without '=' gives an empty name, which matches any change, and is dropped.
    const std::string name = text.substr(0, text.find('=') + 1);
    const bool changed = std::any_of(changes.begin(), changes.end(),
                                     [&](const std::string& c) { return c.rfind(name, 0) == 0; });
    if (!changed)
      env.push_back(text);
  }
  // The old entries were left out above, so a changed name occurs once in the block and a reader
  // cannot pick up the old value.
  env.insert(env.end(), changes.begin(), changes.end());
  return env;
}

// Owns the strings behind a null-terminated envp array. The pointers lead into `text`, so `text`
// must not change after construction and the block has to live until the spawn call returns.
struct EnvironmentBlock {
  explicit EnvironmentBlock(std::vector<std::string> entries) : text(std::move(entries)) {
    for (auto& entry : text)
      pointers.push_back(entry.data());
    pointers.push_back(nullptr);
  }
  std::vector<std::string> text;
  std::vector<char*> pointers;
};

// One user's folders: data, configuration and the runtime folder the instances meet in.
class UserFolders {
 public:
  UserFolders() {
    std::filesystem::create_directories(sandbox_.Path("runtime"));
    // The XDG rules ask for a runtime folder that only its owner can enter (mode 0700).
    std::filesystem::permissions(sandbox_.Path("runtime"), std::filesystem::perms::owner_all);
  }

  // Programs given the same UserFolders share a runtime folder and so meet each other; another
  // UserFolders acts as another user, even on the same display. The X11 backend is forced because
  // xdotool sees only X windows.
  std::vector<std::string> Environment(const std::string& display) const {
    return EnvironmentWith({"XDG_DATA_HOME=" + sandbox_.Path("data"),
                            "XDG_CONFIG_HOME=" + sandbox_.Path("config"),
                            "XDG_RUNTIME_DIR=" + sandbox_.Path("runtime"), "DISPLAY=" + display,
                            "GDK_BACKEND=x11", "NO_AT_BRIDGE=1"});
  }

  // Joins all the log files in no fixed order, so callers only count lines in the result. The
  // error code keeps a folder that does not exist yet from throwing; the journal is then empty.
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
  Program(const UserFolders& user, const TestDisplay& display) {
    const std::string binary = std::string(OSTREL_BINARY_DIR) + "/ostrel";
    EnvironmentBlock env(user.Environment(display.name()));
    char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(
            nullptr, argv, env.pointers.data(),
            static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                     G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &pid_, &error)) {
      // A constructor cannot use the ASSERT macros, so the failure is recorded and pid_ is put to
      // -1, which makes Running() false.
      ADD_FAILURE() << "cannot start " << binary << ": " << error->message;
      g_error_free(error);
      pid_ = -1;
    }
  }
  ~Program() {
    // Running() reaps a child that has already ended, so the kill goes only to a pid that is still
    // this child's.
    if (Running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }

  // Asks without blocking. A child can be reaped only once, so its status is kept in status_, and
  // later calls answer from there.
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
    // The second condition covers a program that never started: it is not running, yet it has no
    // status to return.
    if (!WaitFor([this] { return !Running(); }, timeout) || !status_)
      return std::nullopt;
    // Death by a signal is told as a shell does, 128 plus the signal number, so SIGKILL gives 137
    // and cannot be taken for a normal exit with 0.
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
  }

  std::optional<int> Terminate() {
    // A result of 0 shows that the program handled SIGTERM and left in order; without a handler it
    // would be 143.
    kill(pid_, SIGTERM);
    return WaitExit(20s);
  }

 private:
  GPid pid_ = -1;
  std::optional<int> status_;
};

// Runs one xdotool command to its end and returns what it printed. The exit status is not looked
// at: a command that fails or cannot start usually shows as empty text, which the callers' polling
// takes as "not yet".
std::string Xdotool(const TestDisplay& display, const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>("xdotool")};
  for (const auto& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  EnvironmentBlock env(EnvironmentWith({"DISPLAY=" + display.name()}));
  gchar* out = nullptr;
  g_spawn_sync(nullptr, argv.data(), env.pointers.data(),
               static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
               nullptr, &out, nullptr, nullptr, nullptr);
  std::string result = out ? out : "";
  g_free(out);
  return result;
}

// The program's visible windows of a real size (not its 1×1 helper windows).
std::vector<std::string> VisibleWindows(const TestDisplay& display, pid_t pid) {
  std::istringstream ids(
      Xdotool(display, {"search", "--onlyvisible", "--pid", std::to_string(pid)}));
  std::vector<std::string> windows;
  for (std::string id; ids >> id;) {
    const std::string shape = Xdotool(display, {"getwindowgeometry", "--shell", id});
    // The line feed is part of the pattern, so WIDTH=1 is skipped but WIDTH=1280 is not.
    if (shape.find("WIDTH=1\n") == std::string::npos)
      windows.push_back(id);
  }
  return windows;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

// The line feeds are trimmed twice: first so that the window id is a clean argument, then so that
// the pid compares equal to std::to_string.
std::string FocusedWindowPid(const TestDisplay& display) {
  const std::string window = Trimmed(Xdotool(display, {"getwindowfocus"}));
  return Trimmed(Xdotool(display, {"getwindowpid", window}));
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (display.name().empty())
      GTEST_SKIP() << "needs Xvfb";
  }

  // Started and showing its window.
  void WaitShown(Program& program, const UserFolders& user) {
    // At least one start line, not exactly one, because a user's journal keeps the lines of
    // earlier instances.
    ASSERT_TRUE(WaitFor(
        [&] {
          return Count(user.Journal(), kStart) >= 1 &&
                 !VisibleWindows(display, program.pid()).empty();
        },
        30s))
        << "the instance shows no window";
  }

  // As a fixture member it outlives the programs in the test bodies, so they are gone before their
  // X server is.
  TestDisplay display;
};

TEST_F(SingleInstanceTest, ASecondInstancePresentsTheFirstAndEndsWithoutAJournalLine) {
  UserFolders user, otherUser;
  Program first(user, display);
  WaitShown(first, user);
  // Another window takes the focus away from the first.
  Program other(otherUser, display);
  WaitShown(other, otherUser);
  const std::string otherWindow = VisibleWindows(display, other.pid()).front();
  Xdotool(display, {"windowfocus", "--sync", otherWindow});
  // The focus must be seen to have left the first window; otherwise the check after the second
  // launch could pass with nothing having been raised.
  ASSERT_TRUE(
      WaitFor([&] { return FocusedWindowPid(display) == std::to_string(other.pid()); }, 10s));

  Program second(user, display);
  EXPECT_EQ(second.WaitExit(30s), std::optional<int>(0));
  EXPECT_TRUE(
      WaitFor([&] { return FocusedWindowPid(display) == std::to_string(first.pid()); }, 10s))
      << "the first window did not come to the front";
  EXPECT_TRUE(first.Running());
  // Read after the second instance has ended, so any line it wrote would be in here.
  const std::string journal = user.Journal();
  EXPECT_EQ(Count(journal, kStart), 1u);
  EXPECT_EQ(Count(journal, kEnd), 0u);

  EXPECT_EQ(first.Terminate(), std::optional<int>(0));
  EXPECT_EQ(other.Terminate(), std::optional<int>(0));
  EXPECT_EQ(Count(user.Journal(), kEnd), 1u);
}

TEST_F(SingleInstanceTest, TwoStartedAtOnceShowOneWindow) {
  // Which of the two wins depends on timing, so the race is run three times, each with fresh
  // folders.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    UserFolders user;
    Program a(user, display), b(user, display);
    ASSERT_TRUE(WaitFor([&] { return !a.Running() || !b.Running(); }, 30s))
        << "both instances keep running";
    // Either may win. If both had ended, b would be taken as the survivor and WaitShown would fail
    // on it.
    Program& survivor = a.Running() ? a : b;
    Program& ended = a.Running() ? b : a;
    EXPECT_EQ(ended.WaitExit(1s), std::optional<int>(0));
    WaitShown(survivor, user);
    EXPECT_EQ(VisibleWindows(display, survivor.pid()).size(), 1u);
    EXPECT_EQ(Count(user.Journal(), kStart), 1u);
    EXPECT_EQ(survivor.Terminate(), std::optional<int>(0));
  }
}

TEST_F(SingleInstanceTest, AnInstanceThatWasKilledDoesNotKeepTheNextFromStarting) {
  UserFolders user;
  {
    Program killed(user, display);
    WaitShown(killed, user);
    // SIGKILL leaves no chance to clean up, so whatever the instance put into the runtime folder
    // is still there for the next one.
    kill(killed.pid(), SIGKILL);
    ASSERT_TRUE(killed.WaitExit(10s));
  }
  Program next(user, display);
  // The killed instance's start line is still in the journal, so the next one brings the count to
  // 2. WaitShown alone would accept the old line.
  ASSERT_TRUE(WaitFor([&] { return Count(user.Journal(), kStart) == 2; }, 30s));
  WaitShown(next, user);
  EXPECT_EQ(next.Terminate(), std::optional<int>(0));
}

}  // namespace
}  // namespace ostrel::test
