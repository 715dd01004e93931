/*
 * Binds a libcurl handle's socket callbacks to a SocketRegistry: opening, closing and accepting
 * all arrive with the registry as their user pointer. The registry therefore has to outlive the
 * handle's connections, not just the call that sets the hooks.
 */
#include "platform/net/curl_socket_hooks.h"

namespace ostrel {

namespace {

curl_socket_t OpenSocket(void* registry, curlsocktype, curl_sockaddr* address) {
  const int fd = static_cast<SocketRegistry*>(registry)->Open(address->family, address->socktype,
                                                              address->protocol);
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

int CloseSocket(void* registry, curl_socket_t fd) {
  return static_cast<SocketRegistry*>(registry)->Close(fd);
}

int OnSocketOptions(void* registry, curl_socket_t fd, curlsocktype purpose) {
  // An accepted connection, as in active FTP, does not pass the open callback, so this is where
  // the registry learns of it.
  if (purpose == CURLSOCKTYPE_ACCEPT)
    static_cast<SocketRegistry*>(registry)->AddAccepted(fd);
  return CURL_SOCKOPT_OK;
}

}  // namespace

void RouteSocketsThrough(CURL* handle, SocketRegistry* registry) {
  curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
  curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, registry);
  curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &CloseSocket);
  curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, registry);
  curl_easy_setopt(handle, CURLOPT_SOCKOPTFUNCTION, &OnSocketOptions);
  curl_easy_setopt(handle, CURLOPT_SOCKOPTDATA, registry);
}

}  // namespace ostrel
