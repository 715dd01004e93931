/*
 * Sends clicks and worker messages to the dialog and checks the traces they leave: files in the
 * upload folder, the book's count, bytes and list, journal lines, and scripts given to the page. A
 * click is a ClickedElement whose class name picks the action and whose attributes, id or text
 * name the target. Tests that need a real entry make it with Add first, because the image path is
 * read back from the entry's queue file. The fixture's page and shell record what they are asked
 * to do, so no real program opens.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "loop/page_call.h"
#include "queue/queue_controller.h"
#include "queue/queue_file.h"
#include "queue_fixture.h"

namespace ostrel {
namespace {

using Strings = std::vector<std::string>;

// The helpers look at live state, so a test must call them at the moment it wants to check; a
// count kept from an earlier call shows whether a later step added anything.
class QueueActionsTest : public test::QueueFixture {
 protected:
  // Adds an image and returns its entry name.
  std::string Add(const std::string& name) {
    // An added image leaves a queue file and its .bmp preview as the last two names, so the second
    // from the end is the new entry. This holds only while the new entry sorts after whatever else
    // is in the folder, and at() throws if nothing was added.
    dlg->queue->AddImageFile(Image(name));
    return UploadNames().at(UploadNames().size() - 2);
  }
  ClickedElement DeleteButton(const std::string& entry) {
    ClickedElement element;
    // The class name selects the delete action and "delfile" carries the entry name, not the image
    // path.
    element.className = "DeleteImage";
    element.attributes["delfile"] = entry;
    return element;
  }
  std::string LastText() { return JournalTexts().back(); }
  Strings Notices() const {
    Strings out;
    for (const std::string& script : page.scripts) {
      // Journal lines and card updates reach the page as scripts too, so notices are picked out by
      // the function they call.
      if (script.find("ShowNotice(") != std::string::npos)
        out.push_back(script);
    }
    return out;
  }
};

TEST_F(QueueActionsTest, DeletingAnEntryRemovesItsFilesItemCountAndListLine) {
  const std::string keep = Add("keep.jpg");
  // The upper-case name matters: the book's list holds paths in lower case, so removing this line
  // works only if the path is folded before it is looked up.
  const std::string gone = Add("GONE.jpg");
  const std::string image = sandbox.Path("photos/GONE.jpg");
  const std::uint64_t keptBytes = sandbox.ReadFile("photos/keep.jpg").size();

  dlg->DispatchClick(DeleteButton(gone));

  EXPECT_EQ(UploadNames(), (Strings{keep, keep + ".bmp"}));
  EXPECT_EQ(dlg->queue->book().count(), 1);
  // Only the deleted image's size is taken off, which leaves the total at exactly the bytes of
  // keep.jpg.
  EXPECT_EQ(dlg->queue->book().bytes(), keptBytes);
  EXPECT_EQ(dlg->queue->book().list().size(), 1u);
  EXPECT_EQ(LastText(), "Файл: \"" + image + "\" удален из загрузки");
  EXPECT_EQ(page.CallsOf("RemoveImage"), (Strings{RemoveImageCall(gone)}));
  EXPECT_EQ(Summary(), "0 (0 b) файлов  из 1 (" + std::to_string(keptBytes) + " b)");
}

TEST_F(QueueActionsTest, TheEntryBeingSentCannotBeDeletedUntilTheWorkerLetsItGo) {
  const std::string sending = Add("sending.jpg");
  const std::string other = Add("other.jpg");
  // False blocks the entry while it is being sent, and true further down frees it again.
  dlg->DispatchMessage(BlockImageMessage{false, sending});
  // Counted after both adds, so their own journal lines do not hide a line written by the refused
  // delete.
  const std::size_t lines = JournalTexts().size();

  dlg->DispatchClick(DeleteButton(sending));
  EXPECT_EQ(JournalTexts().size(), lines) << "refused without a journal line";
  EXPECT_TRUE(std::filesystem::exists(dlg->paths.uploadDir + "/" + sending));
  EXPECT_TRUE(page.CallsOf("RemoveImage").empty());

  dlg->DispatchClick(DeleteButton(other));  // another card still goes
  EXPECT_FALSE(std::filesystem::exists(dlg->paths.uploadDir + "/" + other));

  // Freeing the entry does not delete it. The same click that was refused above has to be
  // repeated, and now it works.
  dlg->DispatchMessage(BlockImageMessage{true, sending});  // left unsent
  dlg->DispatchClick(DeleteButton(sending));
  EXPECT_FALSE(std::filesystem::exists(dlg->paths.uploadDir + "/" + sending));
}

// The four failures share one folder and one book, so their order matters: what an earlier step
// leaves behind is part of the totals checked at the end.
TEST_F(QueueActionsTest, ReportsEachWayADeleteFailsWithTheCode) {
  // The image moved away: both entry files go, the item stays.
  const std::string moved = Add("moved.jpg");
  const std::string movedImage = sandbox.Path("photos/moved.jpg");
  std::filesystem::remove(movedImage);
  dlg->DispatchClick(DeleteButton(moved));
  // The path is named twice: once as the file being deleted and once inside the file error's own
  // text, where code 2 stands for a file that was not found.
  EXPECT_EQ(LastText(), "При удалении из загрузки файла: \"" + movedImage +
                            "\" произошла ошибка: " + movedImage + " was not found.; Код: 2 ");
  EXPECT_TRUE(UploadNames().empty());

  // A second click: the queue file itself is missing now.
  dlg->DispatchClick(DeleteButton(moved));
  // With no queue file there is no image path to read, so the message names the queue file in its
  // place.
  EXPECT_EQ(LastText(), "При удалении из загрузки файла: \"" + UploadPath(moved) +
                            "\" произошла ошибка: " + UploadPath(moved) +
                            " was not found.; Код: 2 ");

  // An empty first line: an empty path, error 11, nothing deleted.
  WriteUpload("5_0.txt", "\xEF\xBB\xBF\r\n");
  // Written straight into the folder, this pair never passes through the book and so adds nothing
  // to its count.
  WriteUpload("5_0.txt.bmp", "BM");
  dlg->DispatchClick(DeleteButton("5_0.txt"));
  EXPECT_EQ(LastText(),
            "При удалении из загрузки файла: \"\" произошла ошибка: An invalid "
            "file handle was associated with " +
                UploadPath("5_0.txt") + ".; Код: 11 ");
  EXPECT_EQ(UploadNames(), (Strings{"5_0.txt", "5_0.txt.bmp"}));

  // A missing preview: the queue file goes, the counters stay.
  const std::string noPreview = Add("no-preview.jpg");
  std::filesystem::remove(UploadPath(noPreview + ".bmp"));
  dlg->DispatchClick(DeleteButton(noPreview));
  EXPECT_EQ(LastText(), "При удалении из загрузки файла: \"" +
                            sandbox.Path("photos/no-preview.jpg") + "\" произошла ошибка: " +
                            UploadPath(noPreview + ".bmp") + " was not found.; Код: 2 ");
  // The queue file of no-preview.jpg is gone although its delete failed, while the 5_0 pair from
  // the previous step is still untouched.
  EXPECT_EQ(UploadNames(), (Strings{"5_0.txt", "5_0.txt.bmp"}));
  // One for moved.jpg and one for no-preview.jpg: a delete that fails part way does not lower the
  // count, even when the entry's files are gone.
  EXPECT_EQ(dlg->queue->book().count(), 2);
  EXPECT_TRUE(page.CallsOf("RemoveImage").empty());
  // Each failure's line is shown as an error.
  EXPECT_EQ(page.CallsOf("SetLastLogKind"), Strings(4, SetLastLogKindCall("error")));
}

TEST_F(QueueActionsTest, ADeleteWithoutAPlainEntryNameDoesNothing) {
  const std::string entry = Add("a.jpg");
  sandbox.WriteFile("outside.txt", QueueFileBytes(Image("b.jpg")));
  // Taken after Add, which writes a journal line of its own.
  const std::size_t texts = JournalTexts().size();
  // This click has the right class but no "delfile" attribute at all.
  ClickedElement noName;
  noName.className = "DeleteImage";
  dlg->DispatchClick(noName);
  dlg->DispatchClick(DeleteButton("../../../outside.txt"));
  EXPECT_EQ(JournalTexts().size(), texts);
  EXPECT_TRUE(std::filesystem::exists(sandbox.Path("outside.txt")));
  EXPECT_EQ(UploadNames(), (Strings{entry, entry + ".bmp"}));
}

TEST_F(QueueActionsTest, OpensFilesWithTheDefaultProgram) {
  // The zoom button holds no path itself. Its "imgid" names this page element, and the element's
  // "alt" is what gets opened.
  page.Add("1_0.txt").attributes["alt"] = "/photos/a.jpg";
  ClickedElement zoom;
  zoom.className = "ZoomButton";
  zoom.attributes["imgid"] = "1_0.txt";
  ClickedElement zoomWithoutImage = zoom;
  zoomWithoutImage.attributes["imgid"] = "missing";
  ClickedElement preview;
  preview.className = "ImagePreview";
  preview.attributes["alt"] = "/photos/b.jpg";
  ClickedElement link;
  link.className = "shellFile";
  link.innerText = "https://example.org/help";
  ClickedElement emptyLink;
  emptyLink.className = "shellFile";

  // Five clicks give three opened files: an "imgid" that matches no element and a link with empty
  // text are both passed over without an error.
  for (const ClickedElement& element : {zoom, zoomWithoutImage, preview, link, emptyLink}) {
    dlg->DispatchClick(element);
  }
  EXPECT_EQ(shell.opened, (Strings{"/photos/a.jpg", "/photos/b.jpg", "https://example.org/help"}));

  // The preview carries its own "alt", yet without a document the click is dropped, so the number
  // of opened files stays at three.
  page.hasDocument = false;
  dlg->DispatchClick(preview);
  EXPECT_EQ(shell.opened.size(), 3u);
}

// A card's buttons go by its entry, so a name the page shows changed still opens and goes.
TEST_F(QueueActionsTest, ACardsActionsFindTheImageByItsEntry) {
  // The byte FF can stand in a file name but is not valid UTF-8. The page therefore holds U+FFFD
  // in its place, and the text in "alt" no longer names an existing file.
  const std::string image = sandbox.Path("photos/bad\xFF.jpg");
  const std::string entry = Add("bad\xFF.jpg");
  const std::string shown = sandbox.Path("photos/bad\xEF\xBF\xBD.jpg");  // as the page has it
  page.Add("preview:" + entry).attributes["alt"] = shown;
  ClickedElement zoom;
  zoom.className = "ZoomButton";
  zoom.attributes["imgid"] = "preview:" + entry;
  ClickedElement preview;
  preview.className = "ImagePreview";
  // The part of the id after "preview:" is the entry name. It leads to the queue file, which still
  // has the exact bytes, and that path wins over "alt".
  preview.id = "preview:" + entry;
  preview.attributes["alt"] = shown;

  dlg->DispatchClick(zoom);
  dlg->DispatchClick(preview);
  EXPECT_EQ(shell.opened, (Strings{image, image}));

  dlg->DispatchClick(DeleteButton(entry));
  EXPECT_TRUE(UploadNames().empty());
  // The search for the path includes the raw FF byte, so the journal must keep the name as it is
  // on disk.
  EXPECT_NE(JournalBytes().find("Файл: \"" + image + "\" удален из загрузки"), std::string::npos);

  // The entry is gone: its card opens nothing, whatever the page says.
  dlg->DispatchClick(zoom);
  dlg->DispatchClick(preview);
  EXPECT_EQ(shell.opened.size(), 2u);
}

TEST_F(QueueActionsTest, AFileThatCannotBeOpenedIsToldInThePage) {
  const std::string entry = Add("a.jpg");
  shell.openFails = true;
  // No "alt" is set here, so the image path in the notice can only have come from the queue file.
  ClickedElement preview;
  preview.className = "ImagePreview";
  preview.id = "preview:" + entry;
  ClickedElement journal;
  journal.className = "shellFile";
  journal.innerText = "/data/Log/ostrel.log";
  dlg->DispatchClick(preview);
  dlg->DispatchClick(journal);
  EXPECT_EQ(Notices(),
            (Strings{ShowNoticeCall("Не удалось открыть \"" + sandbox.Path("photos/a.jpg") +
                                    "\" программой по умолчанию."),
                     ShowNoticeCall("Не удалось открыть \"/data/Log/ostrel.log\" программой по "
                                    "умолчанию.")}));

  shell.openFails = false;
  dlg->DispatchClick(journal);
  // The count is still two because a file that opens gives no notice.
  EXPECT_EQ(Notices().size(), 2u);
}

TEST_F(QueueActionsTest, TheWorkersMessagesRemoveAndBlockItems) {
  const std::string image = Image("A.jpg");
  dlg->queue->AddImageFile(image);
  // The list's own form of the path is kept, which is lower case and so differs from the path sent
  // in the messages.
  const std::string lower = dlg->queue->book().list().at(0);

  // A path that no longer exists leaves the list as it is.
  std::filesystem::rename(image, image + ".moved");
  // The image is renamed away first, so the message names a path that is missing at that moment.
  // The same message takes effect once the file is back.
  dlg->DispatchMessage(RemoveImageMessage{RemoveImageMessage::Named::kImagePath, image});
  EXPECT_EQ(dlg->queue->book().list(), (Strings{lower}));
  std::filesystem::rename(image + ".moved", image);
  dlg->DispatchMessage(RemoveImageMessage{RemoveImageMessage::Named::kImagePath, image});
  EXPECT_TRUE(dlg->queue->book().list().empty());
  EXPECT_EQ(dlg->queue->book().count(), 1);  // the upload is counted elsewhere

  // Naming an entry removes its card from the page, while naming an image path above changed only
  // the list, hence the single RemoveImage call expected below.
  dlg->DispatchMessage(RemoveImageMessage{RemoveImageMessage::Named::kEntry, "1_0.txt"});
  dlg->DispatchMessage(BlockImageMessage{false, "1_0.txt"});
  dlg->DispatchMessage(BlockImageMessage{true, "1_0.txt"});
  // Without an entry name there is no card to mark, so this message produces no BlockImage call.
  dlg->DispatchMessage(BlockImageMessage{true, std::nullopt});
  EXPECT_EQ(page.CallsOf("RemoveImage"), (Strings{RemoveImageCall("1_0.txt")}));
  EXPECT_EQ(page.CallsOf("BlockImage"),
            (Strings{BlockImageCall(false, "1_0.txt"), BlockImageCall(true, "1_0.txt")}));
}

}  // namespace
}  // namespace ostrel
