#pragma once
// UDP datagrams. On Windows a socket object takes a reference to the socket library (WSAStartup)
// with its system socket, at its first datagram, and releases it (WSACleanup) when it is
// disconnected or destroyed: the library is started where a call first needs a socket and
// cleaned up as that call ends; nothing happens when a module is loaded.

#include <memory>

#include "platform/env.h"

namespace platform {

// A sending socket: unbound, connected to one peer (see DatagramSocket).
std::unique_ptr<DatagramSocket> NewUdpSocket();

}  // namespace platform
