#pragma once

#include <nettle/sha2.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace ostrel {

// Takes the bytes of a file in the order a reader reads them, so a reader that goes through
// the file anyway (the preview decoder, a transfer) hands them on without a second pass.
class ReadFeed {
 public:
  virtual void Feed(const void* bytes, std::size_t size) = 0;

 protected:
  ~ReadFeed() = default;
};

// The SHA-256 of the bytes fed to it. Nettle's, which uses the processor's SHA instructions:
// GLib's GChecksum is about five times slower and would add half a preview's decoding time.
class Sha256Digest final : public ReadFeed {
 public:
  Sha256Digest();
  void Feed(const void* bytes, std::size_t size) override;
  // 64 lowercase hexadecimal digits of everything fed so far; feeding may go on after.
  std::string Hex() const;

 private:
  sha256_ctx context_;
};

// Feeds what is left of `file`, up to its end, into `feed`; false on a read error.
bool FeedRestOfFile(std::FILE* file, ReadFeed& feed);

// The SHA-256 of a whole file, for a file no reader goes through; empty when it cannot be read.
std::string Sha256OfFile(const std::string& path);

}  // namespace ostrel
