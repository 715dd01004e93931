#pragma once

#include <curl/curl.h>

#include "platform/net/socket_registry.h"

namespace ostrel {

// Makes libcurl open, close and accept every socket of `handle` through `registry`, so the
// run's sockets can be cut from another thread.
void RouteSocketsThrough(CURL* handle, SocketRegistry* registry);

}  // namespace ostrel
