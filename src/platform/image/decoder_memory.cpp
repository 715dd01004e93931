#include "platform/image/decoder_memory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace ostrel {

namespace {

struct Component {
  int horizontal = 1, vertical = 1;  // sampling factors
};

struct Frame {
  bool progressive = false;
  std::uint64_t width = 0, height = 0;
  std::vector<Component> components;
};

// The read buffer, the decoder's tables, the resampler: what every decoding holds.
constexpr std::uint64_t kFixedBytes = 1024 * 1024;
constexpr std::uint64_t kBlockSamples = 64;
constexpr std::uint64_t kBlockCoefficientBytes = kBlockSamples * sizeof(short);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

int ReadByte(std::FILE* file) {
  return std::getc(file);
}

int ReadWord(std::FILE* file) {
  const int high = ReadByte(file), low = ReadByte(file);
  return high < 0 || low < 0 ? -1 : high << 8 | low;
}

bool IsFrameMarker(int marker) {
  // SOF0 to SOF15, less DHT, JPG and DAC, which share the range.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool ReadFrameBody(std::FILE* file, int marker, Frame& frame) {
  frame.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
  ReadByte(file);  // sample precision
  const int height = ReadWord(file), width = ReadWord(file), count = ReadByte(file);
  if (height <= 0 || width <= 0 || count <= 0)
    return false;
  frame.height = static_cast<std::uint64_t>(height);
  frame.width = static_cast<std::uint64_t>(width);
  for (int i = 0; i < count; ++i) {
    ReadByte(file);  // component id
    const int sampling = ReadByte(file);
    ReadByte(file);  // quantization table
    if (sampling < 0)
      return false;
    frame.components.push_back({std::max(1, sampling >> 4), std::max(1, sampling & 15)});
  }
  return true;
}

// Walks the markers up to the frame header.
bool ReadFrame(std::FILE* file, Frame& frame) {
  if (ReadByte(file) != 0xFF || ReadByte(file) != 0xD8)
    return false;
  for (;;) {
    int byte = ReadByte(file);
    if (byte != 0xFF)
      return false;
    while (byte == 0xFF)
      byte = ReadByte(file);
    if (byte < 0 || byte == 0xDA || byte == 0xD9)
      return false;  // the scans begin, or the file ends, before any frame
    if (byte == 0x01 || (byte >= 0xD0 && byte <= 0xD7))
      continue;  // markers without a segment
    const int length = ReadWord(file);
    if (length < 2)
      return false;
    if (IsFrameMarker(byte))
      return ReadFrameBody(file, byte, frame);
    if (std::fseek(file, length - 2, SEEK_CUR) != 0)
      return false;
  }
}

std::uint64_t DivideUp(std::uint64_t a, std::uint64_t b) {
  return (a + b - 1) / b;
}

std::uint64_t Estimate(const Frame& frame) {
  int maxHorizontal = 1, maxVertical = 1;
  for (const Component& c : frame.components) {
    maxHorizontal = std::max(maxHorizontal, c.horizontal);
    maxVertical = std::max(maxVertical, c.vertical);
  }
  std::uint64_t coefficientBytes = 0, rowBytes = 0;
  for (const Component& c : frame.components) {
    // Blocks per row and column, padded to whole MCUs as libjpeg allocates them.
    const std::uint64_t across =
        DivideUp(DivideUp(frame.width * c.horizontal, maxHorizontal), 8) + c.horizontal;
    const std::uint64_t down =
        DivideUp(DivideUp(frame.height * c.vertical, maxVertical), 8) + c.vertical;
    coefficientBytes += across * down * kBlockCoefficientBytes;
    // One MCU row of samples, kept twice (the context rows of the upsampler).
    rowBytes += 2 * across * kBlockSamples * c.vertical;
  }
  return kFixedBytes + rowBytes + (frame.progressive ? coefficientBytes : 0);
}

}  // namespace

std::uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0)
    return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::uint64_t DecoderMemoryLimit(std::uint64_t physicalBytes) {
  constexpr std::uint64_t kAtLeast = 1ULL << 30;
  return std::max(kAtLeast, physicalBytes / 4);
}

std::uint64_t EstimateDecoderMemory(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
  Frame frame;
  if (!file || !ReadFrame(file.get(), frame))
    return kFixedBytes;
  return Estimate(frame);
}

}  // namespace ostrel
