/*
 * Checks how much memory decoding a JPEG is expected to take and the limit set for it. Large
 * pictures are imitated by small files with a changed frame header, so no test has to encode
 * millions of pixels.
 */
#include "platform/image/decoder_memory.h"

#include <gtest/gtest.h>

#include "jpeg_maker.h"
#include "sandbox.h"

namespace ostrel {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// A small JPEG whose frame header declares another size: the estimate reads no further.
std::string Declaring(int width, int height, const test::JpegOptions& options) {
  std::string jpeg = test::EncodeJpeg(test::Quadrants(64, 48), options);
  // FF C2 marks a progressive frame and FF C0 a baseline one, so the marker looked for must fit
  // the encoding options.
  const std::size_t frame = jpeg.find(options.progressive ? "\xFF\xC2" : "\xFF\xC0");
  EXPECT_NE(frame, std::string::npos);
  // JPEG stores the height before the width, high byte first: 8256 is written as 20 40.
  const char size[] = {static_cast<char>(height >> 8), static_cast<char>(height),
                       static_cast<char>(width >> 8), static_cast<char>(width)};
  // The size starts five bytes in, after the two-byte marker, the two-byte length and the one-byte
  // sample precision.
  jpeg.replace(frame + 5, 4, size, 4);
  return jpeg;
}

TEST(EstimateDecoderMemory, CountsTheCoefficientsOfAProgressivePictureAndRowsOfABaselineOne) {
  struct Row {
    const char* name;
    int width, height;
    test::JpegOptions options;
    // The lower bound is inclusive and the upper one exclusive. For the first row, 8256 x 5504 x 6
    // is 272,646,144 bytes, just above 260 MiB.
    std::uint64_t atLeast, below;
  };
  const Row rows[] = {
      // 3 components x 64 coefficients of 2 bytes per 8 x 8 block: 6 bytes a pixel.
      {"45mp-progressive-444.jpg",
       8256,
       5504,
       {.progressive = true, .fullChroma = true},
       260 * kMiB,
       275 * kMiB},
      // Chroma at a quarter: 3 bytes a pixel; one grey component: 2.
      {"24mp-progressive-420.jpg", 6000, 4000, {.progressive = true}, 68 * kMiB, 74 * kMiB},
      {"24mp-baseline-420.jpg", 6000, 4000, {}, 1 * kMiB, 4 * kMiB},
      {"45mp-baseline-444.jpg", 8256, 5504, {.fullChroma = true}, 1 * kMiB, 6 * kMiB},
      {"grey-progressive.jpg",
       6000,
       4000,
       {.progressive = true, .grayscale = true},
       24 * kMiB,
       50 * kMiB},
  };
  test::Sandbox sandbox;
  for (const Row& row : rows) {
    sandbox.WriteFile(row.name, Declaring(row.width, row.height, row.options));
    const std::uint64_t estimate = EstimateDecoderMemory(sandbox.Path(row.name));
    EXPECT_GE(estimate, row.atLeast) << row.name;
    EXPECT_LT(estimate, row.below) << row.name;
  }
}

TEST(EstimateDecoderMemory, AFileWithoutAFrameHeaderGetsTheBaselineFigure) {
  test::Sandbox sandbox;
  const std::string jpeg = test::EncodeJpeg(test::Quadrants(64, 48), {.progressive = true});
  sandbox.WriteFile("text.jpg", "no picture");
  // Cutting right before the marker leaves a proper JPEG start with no frame size. "missing.jpg"
  // is not created, so an unreadable file must give a small figure too.
  sandbox.WriteFile("cut.jpg", jpeg.substr(0, jpeg.find("\xFF\xC2")));
  for (const char* name : {"text.jpg", "cut.jpg", "missing.jpg"})
    EXPECT_LT(EstimateDecoderMemory(sandbox.Path(name)), 2 * kMiB) << name;
}

TEST(DecoderMemoryLimit, IsAQuarterOfTheMachineAndAtLeastOneGibibyte) {
  constexpr std::uint64_t kGiB = 1024 * kMiB;
  // A quarter of 32 GiB is 8 GiB. A quarter of 2 GiB is only 512 MiB, so the minimum applies, as
  // it does for a memory size of zero.
  EXPECT_EQ(DecoderMemoryLimit(32 * kGiB), 8 * kGiB);
  EXPECT_EQ(DecoderMemoryLimit(2 * kGiB), kGiB);
  EXPECT_EQ(DecoderMemoryLimit(0), kGiB);
  EXPECT_GT(PhysicalMemoryBytes(), 256 * kMiB);
}

}  // namespace
}  // namespace ostrel
