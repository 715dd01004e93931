/*
 * Finds the orientation tag by walking the first directory of the TIFF data inside an EXIF
 * payload. ExifOrientation checks the prefix, lets TiffReader settle the byte order, then follows
 * the directory offset and scans the entries; whatever does not fit ends in 1.
 */
#include "platform/image/exif_orientation.h"

#include <cstring>

namespace ostrel {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

// Reads the TIFF structure that follows "Exif\0\0", every offset checked against its end.
class TiffReader {
 public:
  TiffReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Must run before other reads, as U16 and U32 depend on littleEndian_. Eight bytes hold the
  // order mark, the number 42 and the directory offset.
  bool ReadByteOrder() {
    if (size_ < 8)
      return false;
    if (data_[0] == 'I' && data_[1] == 'I') {
      littleEndian_ = true;
    } else if (data_[0] == 'M' && data_[1] == 'M') {
      littleEndian_ = false;
    } else {
      return false;
    }
    return U16(2) == 42;
  }

  // Subtracting after the first test avoids offset + bytes, which could wrap around.
  bool Fits(std::size_t offset, std::size_t bytes) const {
    return offset <= size_ && bytes <= size_ - offset;
  }

  // Does no check itself: callers make sure with Fits or the size test in ReadByteOrder.
  std::uint16_t U16(std::size_t at) const {
    return littleEndian_ ? static_cast<std::uint16_t>(data_[at] | data_[at + 1] << 8)
                         : static_cast<std::uint16_t>(data_[at] << 8 | data_[at + 1]);
  }

  std::uint32_t U32(std::size_t at) const {
    return littleEndian_ ? static_cast<std::uint32_t>(U16(at)) | std::uint32_t(U16(at + 2)) << 16
                         : std::uint32_t(U16(at)) << 16 | static_cast<std::uint32_t>(U16(at + 2));
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  bool littleEndian_ = true;
};

}  // namespace

int ExifOrientation(const std::uint8_t* payload, std::size_t size) {
  static const std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (!payload || size < sizeof kExifHeader ||
      std::memcmp(payload, kExifHeader, sizeof kExifHeader) != 0) {
    return 1;
  }
  TiffReader tiff(payload + sizeof kExifHeader, size - sizeof kExifHeader);
  if (!tiff.ReadByteOrder())
    return 1;

  // Offsets count from the TIFF header, not from the start of the payload.
  const std::size_t ifd = tiff.U32(4);
  if (!tiff.Fits(ifd, 2))
    return 1;
  const std::size_t count = tiff.U16(ifd);
  for (std::size_t i = 0; i < count; ++i) {
    // Entries of 12 bytes follow the two-byte count: with the directory at 8, they start at 10,
    // 22, 34.
    const std::size_t entry = ifd + 2 + 12 * i;
    if (!tiff.Fits(entry, 12))
      return 1;
    if (tiff.U16(entry) != kOrientationTag)
      continue;
    if (tiff.U16(entry + 2) != kShortType || tiff.U32(entry + 4) < 1)
      return 1;
    // A short sits in the first two bytes of the four-byte value field in either byte order, so
    // U32 would misread big-endian files.
    const int value = tiff.U16(entry + 8);
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

}  // namespace ostrel
