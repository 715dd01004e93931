#pragma once

#include <functional>

namespace ostrel {

// Runs the default main context until `done` answers true or `timeoutMs` has passed; returns
// the last answer of `done`.
bool IterateUntil(const std::function<bool()>& done, int timeoutMs);

// Runs `work` on the UI thread at the main context's next turn; callable from any thread.
void RunSoon(std::function<void()> work);

// As RunSoon, but ahead of the events, page messages and drawing already waiting: for the
// upload worker's posts, which it waits on.
void RunFirst(std::function<void()> work);

}  // namespace ostrel
