/*
 * Checks the SHA-256 code against the digest that the test helper computes for the same file. The
 * first test feeds bytes by hand in pieces of many sizes and also hashes whole files; the second
 * lets the JPEG decoder feed the digest while it makes a thumbnail.
 */
#include "platform/files/sha256_digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "history_support.h"
#include "jpeg_maker.h"
#include "platform/image/jpeg_preview.h"
#include "sandbox.h"

namespace ostrel {
namespace {

// The seed fixes the content, so a failing size gives the same bytes on every run.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes)
    byte = static_cast<char>(random());
  return bytes;
}

TEST(Sha256Digest, MatchesSha256sumWhateverThePiecesTheBytesArriveIn) {
  test::Sandbox sandbox;
  struct Row {
    std::size_t size, piece;
  };
  // Empty; shorter than a block; across the 64-byte block edge; beyond one read buffer.
  const Row rows[] = {{0, 1}, {3, 1}, {63, 7}, {64, 64}, {65, 13}, {300000, 4096}, {300000, 1}};
  for (const Row& row : rows) {
    const std::string bytes = RandomBytes(row.size, static_cast<unsigned>(row.size));
    sandbox.WriteFile("data", bytes);
    Sha256Digest digest;
    // The last piece may be short: 300000 bytes in pieces of 4096 make 73 full ones and a rest of
    // 992. With size 0 the loop feeds nothing and the digest is that of empty input.
    for (std::size_t at = 0; at < bytes.size(); at += row.piece)
      digest.Feed(bytes.data() + at, std::min(row.piece, bytes.size() - at));
    const std::string expected = test::Sha256sumOf(sandbox.Path("data"));
    // Guards against a helper that failed and returned an empty text, which could otherwise match
    // an equally empty result.
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_EQ(digest.Hex(), expected) << row.size << " bytes in pieces of " << row.piece;
    EXPECT_EQ(digest.Hex(), expected) << "a second look changes nothing";
    EXPECT_EQ(Sha256OfFile(sandbox.Path("data")), expected) << row.size << " bytes";
  }
  // A file that cannot be opened gives an empty text, which no real digest can equal.
  EXPECT_EQ(Sha256OfFile(sandbox.Path("missing")), "");
}

// The decoder's reads feed the digest: files read in several pieces, and files with bytes
// after the picture's end that the decoder itself never needs.
TEST(Sha256Digest, ThePreviewDecodersReadsGiveTheWholeFilesDigest) {
  test::Sandbox sandbox;
  struct Row {
    const char* what;
    int width, height;
    std::size_t trailing;
  };
  const Row rows[] = {
      {"small", 64, 48, 0},
      {"several read pieces", 2000, 1500, 0},
      {"a little after the end", 640, 480, 100},
      {"more than a read piece after the end", 640, 480, 600 * 1024},
  };
  for (const Row& row : rows) {
    const std::string path = sandbox.Path(std::string(row.what) + ".jpg");
    ASSERT_TRUE(test::WriteJpeg(path, row.width, row.height,
                                test::PhotoLikePainter(row.width, row.height, 5)));
    if (row.trailing) {
      // Opened for appending, so the picture stays whole and the extra bytes follow its end.
      std::FILE* file = std::fopen(path.c_str(), "ab");
      const std::string tail = RandomBytes(row.trailing, 9);
      std::fwrite(tail.data(), 1, tail.size(), file);
      std::fclose(file);
    }
    Sha256Digest digest;
    const JpegThumbnail fed = MakeJpegThumbnail(path, &digest);
    ASSERT_EQ(fed.failure, PreviewFailure::kNone) << row.what;
    EXPECT_EQ(digest.Hex(), test::Sha256sumOf(path)) << row.what;
    // Decoded again without a digest, to show that feeding one leaves the pixels as they were.
    const JpegThumbnail plain = MakeJpegThumbnail(path);
    EXPECT_EQ(fed.image.pixels, plain.image.pixels) << row.what << ": the feed changes nothing";
  }
}

}  // namespace
}  // namespace ostrel
