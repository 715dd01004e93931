#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// The descriptor that travels with each image: nine lines of XML, each ended by CR LF. The
// inserted values have "&", "<", ">" and the double quote written as character entities, so
// the document is always well-formed.
std::string DescriptorText(const std::string& remoteImageName, const std::string& imagePath,
                           const std::string& uid, const std::string& aid, std::uint64_t imageSize);

// Writes the descriptor in windows-1251 ("?" for what that code page cannot hold) into a new
// file "pic….tmp" of the temporary folder and returns its path. A failure is a FileError,
// and then no file is left behind.
std::string MakeDescriptorFile(const std::string& remoteImageName, const std::string& imagePath,
                               const std::string& uid, const std::string& aid,
                               std::uint64_t imageSize);

}  // namespace ostrel
