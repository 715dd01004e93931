#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// "1.50 Mb/с", "1.46 Kb/с", "900 b/с" (the unit ends in the Cyrillic letter es).
std::string SpeedText(double bytesPerSecond);

// What the page's progress display shows after an image of the run.
struct ProgressView {
  double percent = 0;      // 0 to 100
  std::string speed;       // the run's average speed
  std::string finishTime;  // "%d.%m.%Y %H:%M:%S"; empty when the speed is 0
};

// `runBytes` already includes the image just reported; an elapsed time of 0 or less counts
// as one second.
ProgressView MakeProgressView(std::uint64_t runBytes, std::int64_t elapsedSeconds,
                              std::uint64_t uploadedBytes, std::uint64_t queuedBytes,
                              std::int64_t now);

}  // namespace ostrel
