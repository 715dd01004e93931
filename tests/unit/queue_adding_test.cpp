#include <gtest/gtest.h>

#include <filesystem>

#include "queue/queue_controller.h"
#include "queue_fixture.h"

namespace ostrel {
namespace {

using Strings = std::vector<std::string>;

class QueueAddingTest : public test::QueueFixture {
 protected:
  static ClickedElement WithId(const std::string& id) {
    ClickedElement element;
    element.id = id;
    return element;
  }
  // The images the page was given, in order: each AppendImage call's second argument.
  Strings AppendedImages() {
    Strings images;
    for (const std::string& call : page.CallsOf("AppendImage")) {
      const std::size_t start = call.find("', '") + 4;
      images.push_back(call.substr(start, call.find("', '", start) - start));
    }
    return images;
  }
};

TEST_F(QueueAddingTest, TheFileDialogAddsTheChosenFileOrNothing) {
  const std::string image = Image("a.jpg");
  shell.fileAnswers = {image, std::nullopt};
  dlg->DispatchClick(WithId("addFile"));
  dlg->DispatchClick(WithId("addFile"));
  EXPECT_EQ(AppendedImages(), (Strings{image}));
}

TEST_F(QueueAddingTest, AFolderAddsItsJpegFilesInNameOrderWithoutSubfolders) {
  const std::string img2 = Image("img_2.jpg"), img1 = Image("IMG_1.JPG"),
                    img10 = Image("img_10.jpg");
  Image("a.jpeg");
  Image("sub/b.jpg");
  shell.folderAnswers = {sandbox.Path("photos"), std::nullopt};
  dlg->DispatchClick(WithId("addFolder"));
  dlg->DispatchClick(WithId("addFolder"));
  EXPECT_EQ(AppendedImages(), (Strings{img1, img2, img10}));
  EXPECT_EQ(dlg->queue->book().count(), 3);
}

TEST_F(QueueAddingTest, ADropAddsFoldersAndFilesInListOrder) {
  const std::string inFolder1 = Image("set/1.jpg"), inFolder2 = Image("set/2.jpg");
  const std::string loose1 = Image("z.jpg"), loose2 = Image("b.jpg");
  dlg->queue->AddDroppedFiles(
      {sandbox.Path("photos/set"), loose1, sandbox.Path("photos/none.jpg"), loose2, loose1});
  EXPECT_EQ(AppendedImages(), (Strings{inFolder1, inFolder2, loose1, loose2}));
  // The path that is gone says nothing; the second drop of z.jpg is a duplicate.
  EXPECT_EQ(JournalTexts().back(), "Файл: \"" + loose1 + "\" уже есть в списке загрузки.");
  EXPECT_EQ(JournalTexts().size(), 5u);
}

TEST_F(QueueAddingTest, MessagesRunBetweenFilesAndAClosingWindowEndsAFolder) {
  for (const char* name : {"f/1.jpg", "f/2.jpg", "f/3.jpg", "d1.jpg", "d2.jpg"})
    Image(name);
  int handled = 0;
  shell.waiting = [] { return true; };
  shell.onHandleMessage = [&] {
    ++handled;
    dlg->services.closing = true;
  };

  dlg->queue->AddImageFolder(sandbox.Path("photos/f"));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(dlg->queue->book().count(), 1);

  // A drop goes on over its list; only the handling of messages stops.
  dlg->queue->AddDroppedFiles({sandbox.Path("photos/d1.jpg"), sandbox.Path("photos/d2.jpg")});
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(dlg->queue->book().count(), 3);
  // Nothing the pool made ahead is left behind.
  for (const std::string& name : UploadNames())
    EXPECT_NE(name.front(), '.') << name;
  EXPECT_EQ(UploadNames().size(), 6u);
}

// Everything the queue left: the journal's texts, the page's scripts, the queue folder's
// names and bytes, the counters and the list.
struct QueueOutcome {
  Strings journal, scripts, names, contents, queueList;
  std::int32_t queuedCount = 0;
  std::uint64_t queuedBytes = 0;
  bool operator==(const QueueOutcome&) const = default;
};

class PreviewPoolEquivalenceTest : public QueueAddingTest {
 protected:
  // The page's scripts without the journal's time stamps.
  Strings Scripts() {
    Strings scripts = page.scripts;
    for (std::string& script : scripts) {
      if (script.rfind("AppendLog( '", 0) == 0)
        script.erase(12, script.find('\t') + 1 - 12);
    }
    return scripts;
  }
  QueueOutcome Outcome() {
    QueueOutcome outcome{JournalTexts(),
                         Scripts(),
                         UploadNames(),
                         {},
                         dlg->queue->book().list(),
                         dlg->queue->book().count(),
                         dlg->queue->book().bytes()};
    for (const std::string& name : outcome.names)
      outcome.contents.push_back(UploadBytes(name));
    return outcome;
  }
  void Clear() {
    dlg.reset();
    std::filesystem::remove_all(SandboxPaths().dataDir);
    Restart();
  }
};

TEST_F(PreviewPoolEquivalenceTest, AFolderGivesWhatAddingItsFilesOneByOneGives) {
  // Pictures of many sizes and orientations, broken ones and one queued before.
  Strings listing;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "set/img_" + std::to_string(i) + ".jpg";
    if (i % 9 == 4) {
      listing.push_back(File(name, "not a picture"));
    } else {
      listing.push_back(
          Image(name, 60 + 37 * i, 40 + 23 * (i % 7), {.exifOrientation = 1 + i % 8}));
    }
  }
  const std::string queuedBefore = Image("set/img_3.jpg", 50, 50);
  auto addQueuedBefore = [&] { dlg->queue->AddImageFile(queuedBefore); };

  addQueuedBefore();
  dlg->queue->AddImageFolder(sandbox.Path("photos/set"));
  const QueueOutcome pooled = Outcome();

  Clear();
  addQueuedBefore();
  for (const std::string& image : listing)
    dlg->queue->AddImageFile(image);
  const QueueOutcome oneByOne = Outcome();

  EXPECT_EQ(pooled.journal, oneByOne.journal);
  EXPECT_EQ(pooled.scripts, oneByOne.scripts);
  EXPECT_EQ(pooled.names, oneByOne.names);
  EXPECT_TRUE(pooled == oneByOne);
  EXPECT_EQ(pooled.queuedCount, 36);  // 40 less 5 broken, plus the one queued before
}

}  // namespace
}  // namespace ostrel
