/*
 * Gives the rest of the program two ways to work with GLib's default main context: waiting in it
 * for a condition with a time limit, and queueing a one-time step at a chosen priority.
 */
#include "shell/common/main_loop.h"

#include <glib.h>

#include <utility>

namespace ostrel {

bool IterateUntil(const std::function<bool()>& done, int timeoutMs) {
  bool timedOut = false;
  const guint timer = g_timeout_add(
      static_cast<guint>(timeoutMs),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timedOut);
  while (!done() && !timedOut)
    g_main_context_iteration(nullptr, TRUE);
  // A timer that fired has already removed itself; one still pending must go, since it points at
  // the local flag.
  if (!timedOut)
    g_source_remove(timer);
  return done();
}

namespace {

void RunAt(int priority, std::function<void()> work) {
  g_idle_add_full(
      priority,
      [](gpointer data) -> gboolean {
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (...) {
          // An exception must not unwind through GLib's C frames, so it ends here with a message.
          g_printerr("ostrel: a deferred step failed\n");
        }
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace

void RunSoon(std::function<void()> work) {
  RunAt(G_PRIORITY_DEFAULT, std::move(work));
}

void RunFirst(std::function<void()> work) {
  RunAt(G_PRIORITY_HIGH, std::move(work));
}

}  // namespace ostrel
