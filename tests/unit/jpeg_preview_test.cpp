/*
 * Checks the preview thumbnails made from JPEG files: their size rule, the turning by EXIF
 * orientation, the kinds of JPEG that can be decoded, the cause given for a refusal, and the
 * memory used. Most tests write a picture whose four quadrants have different colours, run
 * MakeJpegThumbnail on the file and sample the middle of each quadrant, so that a turned, mirrored
 * or wrongly coloured result is noticed. Memory is measured in a child process.
 */
#include "platform/image/jpeg_preview.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "image_decoder.h"
#include "jpeg_maker.h"
#include "sandbox.h"

namespace ostrel {
namespace {

using test::Near;

TEST(ThumbnailSizeFor, KeepsTheSideRatioWithTheLongerSideAt100) {
  struct Row {
    double width, height;
    int expectedWidth, expectedHeight;
  };
  const Row rows[] = {
      {400, 300, 100, 75},  {300, 400, 75, 100}, {300, 200, 100, 66}, {97, 97, 99, 100},
      {100, 100, 100, 100}, {101, 1, 100, 0},    {1, 1, 100, 100},    {4000, 3000, 100, 75},
      {1, 101, 0, 100},     {50, 20, 100, 40},
  };
  for (const Row& row : rows) {
    // The longer side becomes 100, for small pictures too, so 50 x 20 grows to 100 x 40. Fractions
    // are cut off, not rounded: 300 x 200 gives 66.7 and so 66, and 101 x 1 gives 0. A square need
    // not stay one, as 97 x 97 shows.
    const ThumbnailSize size = ThumbnailSizeFor(row.width, row.height);
    EXPECT_EQ(size.width, row.expectedWidth) << row.width << " x " << row.height;
    EXPECT_EQ(size.height, row.expectedHeight) << row.width << " x " << row.height;
  }
}

class JpegPreviewTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, int width, int height,
                    const test::JpegOptions& options = {}) {
    const std::string path = sandbox.Path(name);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(test::WriteJpeg(path, test::Quadrants(width, height), options));
    return path;
  }
  test::Sandbox sandbox;
};

// The colour at the middle of each quadrant of the thumbnail.
void ExpectQuadrants(const RgbImage& image, const std::uint8_t* topLeft,
                     const std::uint8_t* topRight, const std::uint8_t* bottomLeft,
                     const std::uint8_t* bottomRight, const std::string& what) {
  // Points at a quarter and three quarters of each side lie well away from the colour borders,
  // where scaling mixes the colours. For 100 x 75 they are columns 25 and 75 and rows 18 and 56.
  const int x0 = image.width / 4, x1 = image.width * 3 / 4;
  const int y0 = image.height / 4, y1 = image.height * 3 / 4;
  EXPECT_TRUE(Near(image.Pixel(x0, y0), topLeft)) << what << ": top left";
  EXPECT_TRUE(Near(image.Pixel(x1, y0), topRight)) << what << ": top right";
  EXPECT_TRUE(Near(image.Pixel(x0, y1), bottomLeft)) << what << ": bottom left";
  EXPECT_TRUE(Near(image.Pixel(x1, y1), bottomRight)) << what << ": bottom right";
}

TEST_F(JpegPreviewTest, ScalesToTheSizeRuleWithTheColoursInPlace) {
  const JpegThumbnail thumbnail = MakeJpegThumbnail(Write("a.jpg", 400, 300));
  ASSERT_EQ(thumbnail.failure, PreviewFailure::kNone);
  EXPECT_EQ(thumbnail.image.width, 100);
  EXPECT_EQ(thumbnail.image.height, 75);
  ExpectQuadrants(thumbnail.image, test::kRed, test::kGreen, test::kBlue, test::kWhite, "upright");
}

TEST_F(JpegPreviewTest, TurnsThePictureTheWayItsExifOrientationSays) {
  using test::kBlue, test::kGreen, test::kRed, test::kWhite;
  // Stored: red top left, green top right, blue bottom left, white bottom right.
  struct Row {
    int orientation;
    int width, height;
    const std::uint8_t *topLeft, *topRight, *bottomLeft, *bottomRight;
  };
  // Orientations 5 to 8 swap the sides, so 400 x 300 ends as 75 x 100. In row 6 the stored bottom
  // left, blue, comes to the top left and red to the top right, which is a quarter turn clockwise.
  const Row rows[] = {
      {1, 100, 75, kRed, kGreen, kBlue, kWhite}, {2, 100, 75, kGreen, kRed, kWhite, kBlue},
      {3, 100, 75, kWhite, kBlue, kGreen, kRed}, {4, 100, 75, kBlue, kWhite, kRed, kGreen},
      {5, 75, 100, kRed, kBlue, kGreen, kWhite}, {6, 75, 100, kBlue, kRed, kWhite, kGreen},
      {7, 75, 100, kWhite, kGreen, kBlue, kRed}, {8, 75, 100, kGreen, kWhite, kRed, kBlue},
  };
  for (const Row& row : rows) {
    const std::string what = "orientation " + std::to_string(row.orientation);
    const JpegThumbnail thumbnail =
        MakeJpegThumbnail(Write("o" + std::to_string(row.orientation) + ".jpg", 400, 300,
                                {.exifOrientation = row.orientation}));
    ASSERT_EQ(thumbnail.failure, PreviewFailure::kNone) << what;
    EXPECT_EQ(thumbnail.orientation, row.orientation);
    EXPECT_EQ(thumbnail.image.width, row.width) << what;
    EXPECT_EQ(thumbnail.image.height, row.height) << what;
    ExpectQuadrants(thumbnail.image, row.topLeft, row.topRight, row.bottomLeft, row.bottomRight,
                    what);
  }
}

TEST_F(JpegPreviewTest, DecodesTinyGreyProgressiveAndCmykPictures) {
  const JpegThumbnail tiny = MakeJpegThumbnail(Write("tiny.jpg", 1, 1));
  ASSERT_EQ(tiny.failure, PreviewFailure::kNone);
  EXPECT_EQ(tiny.image.width, 100);
  EXPECT_EQ(tiny.image.height, 100);
  EXPECT_TRUE(Near(tiny.image.Pixel(50, 50), test::kWhite));  // a 1 x 1 quadrant picture is white

  // One grey channel has no colours to compare, so only the size is checked.
  const JpegThumbnail grey = MakeJpegThumbnail(Write("grey.jpg", 300, 200, {.grayscale = true}));
  ASSERT_EQ(grey.failure, PreviewFailure::kNone);
  EXPECT_EQ(grey.image.width, 100);
  EXPECT_EQ(grey.image.height, 66);

  const JpegThumbnail progressive =
      MakeJpegThumbnail(Write("progressive.jpg", 1600, 1200, {.progressive = true}));
  ASSERT_EQ(progressive.failure, PreviewFailure::kNone);
  ExpectQuadrants(progressive.image, test::kRed, test::kGreen, test::kBlue, test::kWhite,
                  "progressive");

  const JpegThumbnail cmyk = MakeJpegThumbnail(Write("cmyk.jpg", 400, 300, {.cmyk = true}));
  ASSERT_EQ(cmyk.failure, PreviewFailure::kNone);
  // The same colours are expected as from an RGB file, so the CMYK values must have been
  // converted.
  ExpectQuadrants(cmyk.image, test::kRed, test::kGreen, test::kBlue, test::kWhite, "cmyk");

  // A side that computes to 0 still gives a bitmap one pixel high.
  const JpegThumbnail thin = MakeJpegThumbnail(Write("thin.jpg", 101, 1));
  ASSERT_EQ(thin.failure, PreviewFailure::kNone);
  EXPECT_EQ(thin.image.width, 100);
  EXPECT_EQ(thin.image.height, 1);
}

TEST_F(JpegPreviewTest, DecodesALargeProgressiveFullChromaPhoto) {
  // 45 megapixels, progressive 4:4:4: the decoder holds 270 MB of coefficients at once.
  const std::string path = sandbox.Path("45mp.jpg");
  ASSERT_TRUE(test::WriteJpeg(path, 8256, 5504, test::QuadrantPainter(8256, 5504),
                              {.progressive = true, .fullChroma = true}));
  const JpegThumbnail thumbnail = MakeJpegThumbnail(path);
  ASSERT_EQ(thumbnail.failure, PreviewFailure::kNone);
  EXPECT_EQ(thumbnail.image.width, 100);
  // 5504 / 8256 of 100 is 66.7, cut to 66.
  EXPECT_EQ(thumbnail.image.height, 66);
  ExpectQuadrants(thumbnail.image, test::kRed, test::kGreen, test::kBlue, test::kWhite, "45 MP");
}

// Offset of the SOF0 segment's precision byte in a baseline JPEG.
std::size_t FrameHeader(const std::string& jpeg) {
  const std::size_t at = jpeg.find("\xFF\xC0");
  EXPECT_NE(at, std::string::npos);
  // The marker takes two bytes and the segment length two more, so the precision byte is at offset
  // 4. The height and then the width follow it, two bytes each.
  return at + 4;
}

TEST_F(JpegPreviewTest, RefusesWhatItCannotDecodeWithTheCause) {
  const std::string good = test::EncodeJpeg(test::Quadrants(640, 480));
  std::string badPrecision = good;
  badPrecision[FrameHeader(good)] = 3;  // sample precision 3 bits: no such JPEG
  std::string huge = good;              // 30000 x 20000 declared: 600 megapixels
  const std::size_t frame = FrameHeader(good);
  // Overwrites height and width, high byte first: 4E 20 is 20000 and 75 30 is 30000. Only the
  // declared size changes, so the refusal has to come from the header and not from the amount of
  // data.
  huge.replace(frame + 1, 4, std::string("\x4E\x20\x75\x30", 4));

  struct Row {
    const char* name;
    std::string bytes;
    PreviewFailure expected;
  };
  // All names end in .jpg, so the cause has to come from the content. Bytes that do not start as a
  // JPEG are kNotJpeg; a file that starts as one but breaks off, even before its picture data, is
  // kDamaged.
  const Row rows[] = {
      {"empty.jpg", "", PreviewFailure::kNotJpeg},
      {"text.jpg", "this is no picture\r\n", PreviewFailure::kNotJpeg},
      {"png.jpg", std::string("\x89PNG\r\n\x1a\n", 8), PreviewFailure::kNotJpeg},
      {"truncated.jpg", good.substr(0, good.size() * 2 / 3), PreviewFailure::kDamaged},
      {"headers-only.jpg", good.substr(0, frame + 20), PreviewFailure::kDamaged},
      {"bad-precision.jpg", badPrecision, PreviewFailure::kDamaged},
      {"huge.jpg", huge, PreviewFailure::kTooLarge},
  };
  for (const Row& row : rows) {
    sandbox.WriteFile(row.name, row.bytes);
    const JpegThumbnail thumbnail = MakeJpegThumbnail(sandbox.Path(row.name));
    EXPECT_EQ(thumbnail.failure, row.expected) << row.name;
    // A refused file leaves no half-decoded pixels behind.
    EXPECT_TRUE(thumbnail.image.pixels.empty()) << row.name;
  }
  EXPECT_EQ(MakeJpegThumbnail(sandbox.Path("missing.jpg")).failure, PreviewFailure::kCannotOpen);
}

// Peak resident memory that a child process adds while it makes one thumbnail.
long PeakKilobytesOfOneThumbnail(const std::string& path) {
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  // The peak is a high-water mark that does not fall again, so in the test process a larger
  // earlier test could hide the growth. The child starts its own count and sends the difference
  // back through the pipe.
  const pid_t child = fork();
  if (child == 0) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const JpegThumbnail thumbnail = MakeJpegThumbnail(path);
    getrusage(RUSAGE_SELF, &after);
    long grown =
        thumbnail.failure == PreviewFailure::kNone ? after.ru_maxrss - before.ru_maxrss : -1;
    if (write(pipeEnds[1], &grown, sizeof grown) != sizeof grown)
      _exit(2);
    // Leaves at once, so the child neither goes on with the remaining tests nor runs the exit
    // handlers it shares with the parent.
    _exit(0);
  }
  // The parent must give up its own write end: if the child died before writing, the read would
  // otherwise wait for ever instead of meeting the end of the pipe.
  close(pipeEnds[1]);
  long grown = -1;
  EXPECT_EQ(read(pipeEnds[0], &grown, sizeof grown), static_cast<ssize_t>(sizeof grown));
  close(pipeEnds[0]);
  int status = 0;
  // Collects the ended child, so that it does not stay behind as a zombie.
  waitpid(child, &status, 0);
  return grown;
}

TEST_F(JpegPreviewTest, KeepsMemorySmallForALargePicture) {
  // 24 megapixels: decoded whole it would take 72 MB.
  const std::string path = sandbox.Path("large.jpg");
  ASSERT_TRUE(test::WriteJpeg(path, 6000, 4000, test::PhotoLikePainter(6000, 4000, 7)));
  const long grownKb = PeakKilobytesOfOneThumbnail(path);
  ASSERT_GE(grownKb, 0);
  // The limit is 16 MB in kilobytes, well under a quarter of the whole decoded picture, so
  // decoding it in full cannot pass.
  EXPECT_LT(grownKb, 16 * 1024);
}

}  // namespace
}  // namespace ostrel
