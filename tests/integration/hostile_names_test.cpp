// Names a queue meets in the wild, each added, restored after a restart and uploaded through
// the controllers against the local service: a name is either refused when added, with its
// journal line, or it has its card at every step and arrives; it is never queued unseen.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "loop/page_call.h"
#include "platform/text/one_line.h"
#include "queue/queue_controller.h"
#include "queue/queue_file.h"
#include "upload_fixture.h"

namespace ostrel::test {
namespace {

using Strings = std::vector<std::string>;

struct HostileName {
  const char* what;
  const char* name;  // under photos/
  bool refused;
};

const HostileName kNames[] = {
    {"line feed", "line\nfeed.jpg", true},
    {"carriage return", "carriage\rreturn.jpg", true},
    {"invalid UTF-8", "bad\xFF.jpg", false},
    {"backslash", "back\\slash.jpg", false},
    {"quotes", "say \"cheese\" 'now'.jpg", false},
    {"markup", "<script>alert(1)</script>.jpg", false},  // a folder "<script>alert(1)<"
};

class HostileNamesTest : public UploadFixture, public ::testing::WithParamInterface<UploadMode> {
 protected:
  void SetUp() override {
    UploadFixture::SetUp();
    UseMode(GetParam());
  }

  // The entries the page was given a card for since the last restart, by entry name.
  std::map<std::string, std::string> Cards() const {
    std::map<std::string, std::string> cards;
    for (const std::string& entry : QueueEntries()) {
      const std::string path = ReadQueueFileImagePath(UploadPath(entry));
      for (const std::string& call : page.CallsOf("AppendImage")) {
        if (call == AppendImageCall(entry, path, "ostrel://app/Upload/" + entry + ".bmp"))
          cards[entry] = path;
      }
    }
    return cards;
  }
  Strings QueueEntries() const {
    Strings entries;
    for (const std::string& name : UploadNames()) {
      if (name.ends_with(".txt"))
        entries.push_back(name);
    }
    return entries;
  }
};

TEST_P(HostileNamesTest, EachNameIsRefusedWithItsLineOrShownRestoredAndUploaded) {
  Strings accepted;
  for (const HostileName& row : kNames) {
    SCOPED_TRACE(row.what);
    const std::string path = QueueImage(row.name);
    const std::string refusal = "Файл: \"" + EachLineBreakToSpace(path) +
                                "\" не может быть добавлен в загрузку: имя файла содержит "
                                "перевод строки.";
    EXPECT_EQ(JournalHas(refusal), row.refused) << Journal();
    EXPECT_EQ(JournalHas("Добавлен файл: \"" + path + "\" для загрузки."), !row.refused);
    if (!row.refused)
      accepted.push_back(path);
  }
  // Every queue file has its card, and only the accepted names are queued.
  const auto shown = [&] {
    Strings paths;
    for (const auto& [entry, path] : Cards())
      paths.push_back(path);
    return paths;
  };
  EXPECT_EQ(QueueEntries().size(), accepted.size());
  EXPECT_EQ(shown(), accepted);

  Restart();
  UseMode(GetParam());
  dlg->queue->RestoreQueue();
  EXPECT_EQ(shown(), accepted) << Journal();
  EXPECT_EQ(dlg->queue->book().count(), static_cast<int>(accepted.size()));

  RunUpload();
  for (const std::string& path : accepted)
    EXPECT_TRUE(JournalHas(Success(path))) << path << "\n" << Journal();
  EXPECT_TRUE(QueueEntries().empty()) << Journal();
  EXPECT_EQ(page.CallsOf("RemoveImage").size(), accepted.size());
  if (GetParam() == UploadMode::kHttp) {
    EXPECT_EQ(service.HttpUploads().size(), accepted.size());
  } else {
    std::size_t stored = 0;
    for (const FtpCommand& c : service.FtpCommands())
      stored += c.command == "RNTO" ? 1 : 0;
    EXPECT_EQ(stored, accepted.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, HostileNamesTest,
                         ::testing::Values(UploadMode::kFtpPassive, UploadMode::kHttp), ModeName);

}  // namespace
}  // namespace ostrel::test
