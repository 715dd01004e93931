#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// "(1.50 Mb)", "(2.00 Kb)" or "(512 b)": megabytes when there are more than 1048576 bytes,
// kilobytes when more than 1024, else bytes.
std::string SizeText(std::uint64_t bytes);

// " файл ", " файла " or " файлов " for a count (a count above 10 is taken modulo 10).
std::string PluralWord(std::uint32_t count);

// "<uploaded> (<size>) <word>  из <queued> (<size>)", the line of the "FilesSize" element.
std::string QueueSummaryText(std::int32_t uploadedCount, std::uint64_t uploadedBytes,
                             std::int32_t queuedCount, std::uint64_t queuedBytes);

}  // namespace ostrel
