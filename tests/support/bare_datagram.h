#pragma once
// The bare socket calls behind the library's one datagram to the centre: two UDP sockets made
// and set up for broadcast, one datagram sent from the second to a peer on 127.0.0.1, both
// closed. Benchmarks time them beside the library's own call to show what the call adds to the
// system's work. On Windows the caller holds WSAStartup.
//
//   const sockaddr_in peer = vx_test::LoopbackPeer(port);
//   vx_test::TwoSocketsOneDatagram(peer, "1741940000:VorlixDLL:Pr_ID=600000.SH_6\r\n");

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <string>

namespace vx_test {

inline sockaddr_in LoopbackPeer(std::uint16_t port) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return peer;
}

inline void TwoSocketsOneDatagram(const sockaddr_in& peer, const std::string& payload) {
#if defined(_WIN32)
  SOCKET a = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  SOCKET b = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  BOOL yes = TRUE;
  setsockopt(a, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&yes), sizeof yes);
  setsockopt(b, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&yes), sizeof yes);
  sendto(b, payload.data(), static_cast<int>(payload.size()), 0,
         reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
  closesocket(a);
  closesocket(b);
#else
  const int a = ::socket(AF_INET, SOCK_DGRAM, 0);
  const int b = ::socket(AF_INET, SOCK_DGRAM, 0);
  int yes = 1;
  setsockopt(a, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
  setsockopt(b, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
  sendto(b, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&peer),
         sizeof peer);
  ::close(a);
  ::close(b);
#endif
}

}  // namespace vx_test
