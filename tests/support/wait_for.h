#pragma once

#include <chrono>
#include <functional>

namespace ostrel::test {

// Looks at the condition every 10 ms until it holds; false when `timeout` passed first.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace ostrel::test
