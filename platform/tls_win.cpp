// The system side of the TLS stream on Windows: LoadLibraryW, Winsock, the Windows root store.
// winsock2.h must come before windows.h, and wincrypt.h after it.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <chrono>
#include <memory>
#include <string>

#include "platform/tls.h"
#include "platform/tls_os.h"
#include "platform/win_handle.h"
#include "platform/win_text.h"

namespace platform {

TlsLibraryNames DefaultTlsLibraryNames() { return {"libssl-3-x64.dll", "libcrypto-3-x64.dll"}; }

}  // namespace platform

namespace platform::tls_os {

void* OpenLibrary(const std::string& file_name) {
  // A bare name goes through the system's DLL search.
  return reinterpret_cast<void*>(LoadLibraryW(Widen(file_name).c_str()));
}

void* FindSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

namespace {

// One reference to Winsock for as long as the stream lives.
class WinsockNetworkUse : public NetworkUse {
  WinsockUse winsock_;
};

SOCKET AsSocket(Socket s) { return static_cast<SOCKET>(s); }

std::string ErrorText(int code) { return "socket error " + std::to_string(code); }

// The outcome of one name resolution, shared with the thread that resolves. It holds a reference
// to Winsock of its own: the resolution may end after the stream that asked for it has gone.
struct Lookup {
  WinsockUse winsock;
  OwnedAddressList list;
  int rc = 0;
};

}  // namespace

std::unique_ptr<NetworkUse> UseNetwork() { return std::make_unique<WinsockNetworkUse>(); }

Socket Connect(const std::string& host, const std::string& port, int connect_timeout_ms,
               std::string& error) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(connect_timeout_ms);
  // The resolver takes no timeout: it runs on a thread of its own, within the same time.
  const auto lookup = std::make_shared<Lookup>();
  const Waited waited = RunWithin(
      [lookup, host = Widen(host), port = Widen(port)] {
        addrinfoW hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        lookup->rc = GetAddrInfoW(host.c_str(), port.c_str(), &hints, lookup->list.Out());
      },
      connect_timeout_ms);
  if (waited != Waited::kEnded) {
    error = UnresolvedText(waited);
    return kNoSocket;
  }
  if (lookup->rc != 0) {
    error = "cannot resolve the server: " + ErrorText(lookup->rc);
    return kNoSocket;
  }
  error = "connection failed";
  for (addrinfoW* ai = lookup->list.get(); ai; ai = ai->ai_next) {
    OwnedSocket owned(::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol));
    if (!owned) {
      error = "cannot create socket: " + ErrorText(WSAGetLastError());
      continue;
    }
    const SOCKET s = owned.get();
    bool connected = false;
    u_long nonblocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonblocking) == 0) {
      if (::connect(s, ai->ai_addr, static_cast<int>(ai->ai_addrlen)) == 0) {
        connected = true;
      } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
          error = "connection timed out";
        } else {
          fd_set writable, failed;
          FD_ZERO(&writable);
          FD_ZERO(&failed);
          FD_SET(s, &writable);
          FD_SET(s, &failed);
          timeval tv{};
          tv.tv_sec = static_cast<long>(left / 1000);
          tv.tv_usec = static_cast<long>((left % 1000) * 1000);
          const int n = ::select(0, nullptr, &writable, &failed, &tv);
          if (n == 0) {
            error = "connection timed out";
          } else if (n < 0) {
            error = "select: " + ErrorText(WSAGetLastError());
          } else {
            int so_error = 0;
            int len = sizeof so_error;
            getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &len);
            if (so_error == 0 && FD_ISSET(s, &writable)) {
              connected = true;
            } else {
              error = "connection failed: " + ErrorText(so_error);
            }
          }
        }
      } else {
        error = "connection failed: " + ErrorText(WSAGetLastError());
      }
    }
    if (connected) return static_cast<Socket>(owned.Release());
    if (Clock::now() >= deadline) break;
  }
  return kNoSocket;
}

int WaitReady(Socket s, bool for_write, int timeout_ms) {
  fd_set ready, failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(AsSocket(s), &ready);
  FD_SET(AsSocket(s), &failed);
  timeval tv{};
  tv.tv_sec = static_cast<long>(timeout_ms / 1000);
  tv.tv_usec = static_cast<long>((timeout_ms % 1000) * 1000);
  const int n = for_write ? ::select(0, nullptr, &ready, &failed, &tv)
                          : ::select(0, &ready, nullptr, &failed, &tv);
  // An error on the socket is "ready": the next read or write reports it.
  return n > 0 ? 1 : (n == 0 ? 0 : -1);
}

long Send(Socket s, const char* data, std::size_t size) {
  const int n = static_cast<int>(size > 0x7fffffff ? 0x7fffffff : size);
  const int sent = ::send(AsSocket(s), data, n, 0);
  if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return kWouldBlock;
  return sent;
}

long Recv(Socket s, char* data, std::size_t size) {
  const int n = static_cast<int>(size > 0x7fffffff ? 0x7fffffff : size);
  const int got = ::recv(AsSocket(s), data, n, 0);
  if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return kWouldBlock;
  return got;
}

void Close(Socket s) { closesocket(AsSocket(s)); }

int SslFd(Socket s) { return static_cast<int>(s); }

std::string LocalAddress(Socket s) {
  sockaddr_storage addr{};
  int len = sizeof addr;
  if (getsockname(AsSocket(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  void* bytes = addr.ss_family == AF_INET6
                    ? static_cast<void*>(&reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr)
                    : static_cast<void*>(&reinterpret_cast<sockaddr_in*>(&addr)->sin_addr);
  if (!inet_ntop(addr.ss_family, bytes, text, sizeof text)) return {};
  return text;
}

std::string LastSocketError() { return ErrorText(WSAGetLastError()); }

bool UseSystemRoots(const TlsApi& api, SSL_CTX* ctx) {
  // The current user's view of the trusted root store, certificate by certificate.
  const OwnedCertStore store(CertOpenSystemStoreW(0, L"ROOT"));
  if (!store) return false;
  X509_STORE* roots = api.SSL_CTX_get_cert_store(ctx);
  int added = 0;
  PCCERT_CONTEXT cert = nullptr;
  while ((cert = CertEnumCertificatesInStore(store.get(), cert)) != nullptr) {
    const unsigned char* der = cert->pbCertEncoded;
    X509* x = api.d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded));
    if (!x) continue;
    if (api.X509_STORE_add_cert(roots, x) == 1) ++added;
    api.X509_free(x);
  }
  api.ERR_clear_error();  // duplicates and unreadable entries leave errors behind
  return added > 0;
}

}  // namespace platform::tls_os
