/*
 * Checks how one upload run is recorded in the SQLite history. The calls follow the worker's
 * order: Begin, then StartPhoto and PhotoSent for each photo, then End. The bytes given to the
 * feed from StartPhoto are hashed on the way, and PhotoSent stores that hash with a thumbnail.
 * Results are read back by separate SQL queries on the database file, and journal messages are
 * taken from the queue.
 */
#include "upload/run_history.h"

#include <gtest/gtest.h>

#include <mutex>

#include "history/upload_history.h"
#include "history_support.h"
#include "jpeg_maker.h"
#include "loop/message_queue.h"
#include "platform/image/bmp_writer.h"
#include "platform/image/jpeg_preview.h"
#include "sandbox.h"
#include "upload/run_state.h"
#include "upload/worker_channel.h"

namespace ostrel {
namespace {

using test::SqliteColumn;
using test::SqliteScalar;

class RunHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image = sandbox.Path("photo.jpg");
    ASSERT_TRUE(test::WriteJpeg(image, 320, 240, test::PhotoLikePainter(320, 240, 1)));
    bytes = sandbox.ReadFile("photo.jpg");
  }
  // Fits tests that store a single photo, as it reads one value and names no row.
  std::string Photos(const std::string& column) {
    return SqliteScalar(history.path(), "SELECT " + column + " FROM photos");
  }
  // Journal texts posted so far.
  std::vector<std::string> Posted() {
    std::vector<std::string> texts;
    // Empties the queue: other kinds of message are taken and marked handled too, but their
    // content is dropped.
    while (auto message = messages.Take()) {
      if (const auto* journal = message->second.as<JournalTextMessage>())
        texts.push_back(journal->text.value_or(""));
      messages.MarkHandled(message->first);
    }
    return texts;
  }

  // The order of these members matters. They are built from top to bottom, and run takes the
  // history and the channel, which in turn takes the queue and the mutex. The sandbox comes first
  // so that its folder outlives the open database.
  test::Sandbox sandbox;
  UploadHistory history{sandbox.Path("data")};
  MessageQueue messages;
  std::mutex queueFiles;
  WorkerChannel channel{messages, queueFiles, std::make_shared<RunState>(1, &messages)};
  RunHistory run{&history, channel, HistoryProtocol::kHttp, "5001"};
  std::string image, bytes;
};

TEST_F(RunHistoryTest, APhotoKeepsTheHashOfWhatTheTransferReadWithoutReadingItAgain) {
  run.Begin("http://127.0.0.1/upload");
  // Bytes of the file's length but not its own: a second pass would find the file's hash.
  const std::string other(bytes.size(), 'x');
  run.StartPhoto()->Feed(other.data(), other.size());
  // The feed saw exactly as many bytes as the size given here, so its hash is stored as it stands.
  // The preview path names no file, which must not stop the row from being written.
  run.PhotoSent(image, bytes.size(), sandbox.Path("none.bmp"));
  Sha256Digest fed;
  fed.Feed(other.data(), other.size());
  EXPECT_EQ(Photos("sha256"), fed.Hex());
}

TEST_F(RunHistoryTest, ATransferThatReadSomeBytesTwiceHasItsFileHashedAnew) {
  run.Begin("http://127.0.0.1/upload");
  ReadFeed* feed = run.StartPhoto();
  feed->Feed(bytes.data(), 100);  // a body rewound after its first piece
  feed->Feed(bytes.data(), bytes.size());
  // The feed has now seen 100 bytes more than the file holds, so its hash cannot be the file's and
  // the file is read again.
  run.PhotoSent(image, bytes.size(), sandbox.Path("none.bmp"));
  EXPECT_EQ(Photos("sha256"), test::Sha256sumOf(image));

  // Each photo starts from nothing.
  run.StartPhoto()->Feed(bytes.data(), bytes.size());
  run.PhotoSent(image, bytes.size(), sandbox.Path("none.bmp"));
  EXPECT_EQ(SqliteColumn(history.path(), "SELECT sha256 FROM photos ORDER BY id"),
            (std::vector<std::string>{test::Sha256sumOf(image), test::Sha256sumOf(image)}));
}

TEST_F(RunHistoryTest, TheThumbnailComesFromThePreviewBitmapOrElseFromTheImage) {
  run.Begin("dir");
  RgbImage red;
  red.width = 8;
  red.height = 4;
  // Three bytes a pixel make 8 * 4 * 3 = 96; the loop then sets the first of each three.
  red.pixels.assign(8 * 4 * 3, 0);
  for (std::size_t i = 0; i < red.pixels.size(); i += 3)
    red.pixels[i] = 255;
  ASSERT_EQ(WriteBmp24(sandbox.Path("preview.bmp"), red), 0);
  // Both photos send the same image and differ only in whether the preview bitmap exists, so the
  // thumbnails show which source was used.
  run.StartPhoto()->Feed(bytes.data(), bytes.size());
  run.PhotoSent(image, bytes.size(), sandbox.Path("preview.bmp"));
  run.StartPhoto()->Feed(bytes.data(), bytes.size());
  run.PhotoSent(image, bytes.size(), sandbox.Path("gone.bmp"));

  // In a new database the two photos get ids 1 and 2 in the order they were sent.
  const std::optional<std::string> fromPreview = history.Thumbnail(1);
  const std::optional<std::string> fromImage = history.Thumbnail(2);
  ASSERT_TRUE(fromPreview && fromImage);
  const std::string fromPreviewFile = sandbox.Path("a.jpg"), fromImageFile = sandbox.Path("b.jpg");
  sandbox.WriteFile("a.jpg", *fromPreview);
  sandbox.WriteFile("b.jpg", *fromImage);
  // The stored thumbnails are decoded again just to learn their size: 8 x 4 points to the bitmap,
  // while 320 x 240 scaled to a width of 100 gives a height of 75.
  const JpegThumbnail a = MakeJpegThumbnail(fromPreviewFile), b = MakeJpegThumbnail(fromImageFile);
  ASSERT_EQ(a.failure, PreviewFailure::kNone);
  ASSERT_EQ(b.failure, PreviewFailure::kNone);
  EXPECT_EQ(a.seenWidth, 8);
  EXPECT_EQ(a.seenHeight, 4);
  EXPECT_EQ(b.seenWidth, 100);  // the decoder's preview of the 320 x 240 image
  EXPECT_EQ(b.seenHeight, 75);
}

TEST_F(RunHistoryTest, TheRunRowHoldsItsEndAndAFailedWriteIsToldOnce) {
  run.Begin("1765540800_5001.1001");
  // The trigger refuses rows in photos only, so the run's own row can still be written and closed.
  ASSERT_TRUE(test::SqliteExecute(history.path(),
                                  "CREATE TRIGGER refuse BEFORE INSERT ON photos BEGIN "
                                  "SELECT RAISE(ABORT, 'refused'); END"));
  for (int i = 0; i < 3; ++i) {
    run.StartPhoto()->Feed(bytes.data(), bytes.size());
    run.PhotoSent(image, bytes.size(), sandbox.Path("none.bmp"));
  }
  run.End(RunOutcome::kWithFailures, 2);
  // Taken after End, so a second complaint from any of the three photos or from the end itself
  // would be counted.
  const std::vector<std::string> posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_NE(posted[0].find(history.path()), std::string::npos) << posted[0];
  EXPECT_EQ(SqliteScalar(history.path(), "SELECT count(*) FROM photos"), "0");
  EXPECT_EQ(SqliteScalar(history.path(),
                         "SELECT target || ' ' || album_id || ' ' || protocol || ' ' || outcome "
                         "|| ' ' || failed_count FROM runs"),
            "1765540800_5001.1001 5001 2 2 2");
}

TEST(RunHistoryWithout, AHistoryThatIsNotThereWritesAndTellsNothing) {
  MessageQueue messages;
  std::mutex queueFiles;
  WorkerChannel channel{messages, queueFiles, std::make_shared<RunState>(1, &messages)};
  RunHistory run{nullptr, channel, HistoryProtocol::kFtp, "1"};
  run.Begin("dir");
  // StartPhoto has to return a usable feed even with no history, because callers use the pointer
  // without a test.
  run.StartPhoto()->Feed("x", 1);
  run.PhotoSent("/nowhere.jpg", 1, "/nowhere.bmp");
  run.End(RunOutcome::kFinished, 0);
  EXPECT_TRUE(messages.Empty());
}

}  // namespace
}  // namespace ostrel
