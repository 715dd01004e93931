/*
 * Makes JPEG pictures with libjpeg from painters, which are functions that fill one RGB row at a
 * time. Both the file and the in-memory route set up a compressor and a destination, then hand
 * over to Compress, which applies the options and pulls rows from the painter. A finished RgbImage
 * goes the same way through a painter that copies its rows. The quadrant and noise painters
 * compute their rows from the coordinates, so no whole picture has to be held.
 */
#include "jpeg_maker.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ostrel::test {

namespace {

// An APP1 payload "Exif\0\0" + a little-endian TIFF with one IFD entry: the orientation.
std::vector<JOCTET> ExifWithOrientation(int orientation) {
  const std::uint8_t bytes[] = {
      'E',
      'x',
      'i',
      'f',
      0,
      0,  // EXIF header
      'I',
      'I',
      42,
      0,
      8,
      0,
      0,
      0,  // TIFF header, IFD0 at 8
      1,
      0,  // one entry
      0x12,
      0x01,
      3,
      0,
      1,
      0,
      0,
      0,  // orientation, SHORT, count 1
      static_cast<std::uint8_t>(orientation),
      0,
      0,
      0,  // its value
      0,
      0,
      0,
      0,  // no next IFD
  };
  return {bytes, bytes + sizeof bytes};
}

void Paint(const RgbImage& image, int y, std::uint8_t* row) {
  std::memcpy(row, image.Pixel(0, y), static_cast<std::size_t>(image.width) * 3);
}

// Expects a created compressor with its destination already set, and leaves destroying it to the
// caller. The order of the calls matters: the input colour space comes before jpeg_set_defaults,
// which derives the file's colour space and component table from it.
void Compress(jpeg_compress_struct& cinfo, int width, int height, const RowPainter& paint,
              const JpegOptions& options) {
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = options.cmyk ? 4 : 3;
  cinfo.in_color_space = options.cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  if (options.grayscale)
    jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  // Has to follow the colour space calls, since they fill comp_info with their own sampling
  // factors. With 1x1 for each component, chroma keeps the full resolution.
  if (options.fullChroma) {
    for (int i = 0; i < cinfo.num_components; ++i)
      cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  }
  if (options.progressive)
    jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // libjpeg takes extra markers only between jpeg_start_compress and the first scanline.
  if (options.exifOrientation > 0) {
    const std::vector<JOCTET> exif = ExifWithOrientation(options.exifOrientation);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(width) * 4);
  // jpeg_write_scanlines advances next_scanline, which both ends the loop and gives the painter
  // its y.
  while (cinfo.next_scanline < cinfo.image_height) {
    paint(static_cast<int>(cinfo.next_scanline), row.data());
    JSAMPROW rows[1] = {row.data()};
    if (options.cmyk) {
      // Inverted CMYK with no black: each byte is the light left by its ink.
      for (int x = 0; x < width; ++x) {
        // A red pixel 255, 0, 0 becomes 255, 0, 0, 255: full cyan light, no magenta or yellow
        // light, and no black ink.
        std::memcpy(&cmyk[x * 4], &row[x * 3], 3);
        cmyk[x * 4 + 3] = 255;
      }
      rows[0] = cmyk.data();
    }
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
}

}  // namespace

bool WriteJpeg(const std::string& path, int width, int height, const RowPainter& paint,
               const JpegOptions& options) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);  // test pictures are well formed; errors end the test
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  Compress(cinfo, width, height, paint, options);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

bool WriteJpeg(const std::string& path, const RgbImage& image, const JpegOptions& options) {
  return WriteJpeg(
      path, image.width, image.height, [&image](int y, std::uint8_t* row) { Paint(image, y, row); },
      options);
}

std::string EncodeJpeg(const RgbImage& image, const JpegOptions& options) {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  // libjpeg allocates the buffer with malloc and may replace it as it grows. Pointer and size are
  // final only after jpeg_finish_compress, and destroying the compressor does not free the buffer.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  Compress(
      cinfo, image.width, image.height,
      [&image](int y, std::uint8_t* row) { Paint(image, y, row); }, options);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

RowPainter QuadrantPainter(int width, int height) {
  return [width, height](int y, std::uint8_t* row) {
    for (int x = 0; x < width; ++x) {
      // Integer halves give an odd size's extra column or row to the right or bottom: at width 41,
      // x from 0 to 19 is left and 20 to 40 is right.
      const bool right = x >= width / 2, bottom = y >= height / 2;
      const std::uint8_t* colour = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
      std::memcpy(row + x * 3, colour, 3);
    }
  };
}

RgbImage Quadrants(int width, int height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height * 3);
  const RowPainter paint = QuadrantPainter(width, height);
  for (int y = 0; y < height; ++y)
    paint(y, image.Pixel(0, y));
  return image;
}

RowPainter PhotoLikePainter(int width, int height, std::uint32_t seed) {
  return [width, height, seed](int y, std::uint8_t* row) {
    // The state starts afresh from seed and y, so a row comes out the same in whatever order rows
    // are painted.
    std::uint32_t state = seed * 2654435761u + static_cast<std::uint32_t>(y) * 40503u + 1;
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;  // a small LCG: the same picture for a seed
      // The top four bits give 0 to 15, so the noise runs from -8 to 7. At x = 50 of width 100 the
      // red base is 127 and the result lies between 119 and 134; blue spans 96 to 156.
      const int noise = static_cast<int>(state >> 28) - 8;
      row[x * 3] = static_cast<std::uint8_t>(std::clamp(x * 255 / width + noise, 0, 255));
      row[x * 3 + 1] = static_cast<std::uint8_t>(std::clamp(y * 255 / height + noise, 0, 255));
      row[x * 3 + 2] = static_cast<std::uint8_t>(std::clamp(128 + noise * 4, 0, 255));
    }
  };
}

}  // namespace ostrel::test
