/*
 * Computes SHA-256 digests piece by piece. Sha256OfFile opens a file and lets FeedRestOfFile pass
 * it in chunks to a Sha256Digest, whose context gathers the bytes until Hex writes them out as
 * text.
 */
#include "platform/files/sha256_digest.h"

#include <vector>

namespace ostrel {

Sha256Digest::Sha256Digest() {
  sha256_init(&context_);
}

void Sha256Digest::Feed(const void* bytes, std::size_t size) {
  sha256_update(&context_, size, static_cast<const std::uint8_t*>(bytes));
}

std::string Sha256Digest::Hex() const {
  sha256_ctx copy = context_;  // sha256_digest resets the context it finishes
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&copy, sizeof digest, digest);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof digest);
  for (const std::uint8_t byte : digest) {
    // The high half goes first: 0xAF becomes "af".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

bool FeedRestOfFile(std::FILE* file, ReadFeed& feed) {
  std::vector<char> buffer(256 * 1024);
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
    feed.Feed(buffer.data(), got);
  // fread gives 0 both at the end and on an error; only ferror tells them apart, and a digest of
  // half a file must not pass for the whole.
  return !std::ferror(file);
}

std::string Sha256OfFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file)
    return {};
  Sha256Digest digest;
  const bool read = FeedRestOfFile(file, digest);
  std::fclose(file);
  return read ? digest.Hex() : std::string();
}

}  // namespace ostrel
