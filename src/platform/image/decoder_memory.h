#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// The machine's physical memory in bytes; 0 when it cannot be learned.
std::uint64_t PhysicalMemoryBytes();

// What libjpeg may allocate for one decoding: a quarter of physical memory, at least 1 GiB,
// so a progressive photo that must hold all its coefficients still decodes.
std::uint64_t DecoderMemoryLimit(std::uint64_t physicalBytes);

// The memory a preview decoding of the file will hold, from its frame header alone: a
// progressive picture keeps its whole coefficient buffer, a baseline one a few rows. A file
// without a readable frame header gets the baseline figure (its decoding fails early).
std::uint64_t EstimateDecoderMemory(const std::string& path);

}  // namespace ostrel
