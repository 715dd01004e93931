/*
 * Gives tests a second reading of a picture file: ImageMagick's convert runs behind a shell pipe
 * and writes a binary PPM, which is parsed into an RgbImage whose pixels can then be compared
 * within a tolerance.
 */
#include "image_decoder.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace ostrel::test {

namespace {

// Within single quotes the shell expands nothing. A quote in the text closes the string, adds an
// escaped quote and reopens it, so a'b becomes 'a'\''b'.
std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::optional<RgbImage> DecodeWithImageMagick(const std::string& path) {
  const std::string command =
      "/usr/bin/convert " + ShellQuoted(path) + " -depth 8 ppm:- 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    bytes.append(buffer, n);
  if (pclose(pipe) != 0)
    return std::nullopt;

  // P6 <width> <height> <max>\n<pixels>
  std::istringstream header(bytes);
  std::string magic;
  int maxValue = 0;
  RgbImage image;
  header >> magic >> image.width >> image.height >> maxValue;
  if (magic != "P6" || maxValue != 255 || !header)
    return std::nullopt;
  // A single whitespace byte ends the header. For "P6\n40 30\n255\n" tellg gives 12, so the pixels
  // start at 13 and take 3600 bytes.
  const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
  const std::size_t size = static_cast<std::size_t>(image.width) * image.height * 3;
  if (bytes.size() < start + size)
    return std::nullopt;
  image.pixels.assign(bytes.begin() + start, bytes.begin() + start + size);
  return image;
}

bool Near(const std::uint8_t* pixel, const std::uint8_t* rgb, int tolerance) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(int(pixel[c]) - int(rgb[c])) > tolerance)
      return false;
  }
  return true;
}

}  // namespace ostrel::test
