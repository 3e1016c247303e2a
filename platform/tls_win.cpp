// The system side of the TLS stream on Windows: LoadLibraryW, Winsock, the Windows root store.
// winsock2.h must come before windows.h, and wincrypt.h after it.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <memory>
#include <string>
#include <vector>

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

class WinResolution : public Resolution {
 public:
  WinResolution(const std::string& host, const std::string& port)
      : host_(Widen(host)), port_(Widen(port)) {}

  void Resolve() override {
    addrinfoW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    rc_ = GetAddrInfoW(host_.c_str(), port_.c_str(), &hints, list_.Out());
  }
  std::string Error() const override { return rc_ == 0 ? std::string() : SocketErrorText(rc_); }
  std::vector<Address> Addresses() const override {
    std::vector<Address> all;
    for (const addrinfoW* ai = list_.get(); ai; ai = ai->ai_next) {
      all.push_back({ai->ai_family, ai->ai_socktype, ai->ai_protocol, ai->ai_addr, ai->ai_addrlen});
    }
    return all;
  }

 private:
  // A reference to Winsock of its own: the resolution may end after the stream that asked for it
  // has gone.
  const WinsockUse winsock_;
  const std::wstring host_;
  const std::wstring port_;
  OwnedAddressList list_;
  int rc_ = 0;
};

}  // namespace

void SocketTraits::Close(Socket s) { platform::SocketTraits::Close(AsSocket(s)); }

std::unique_ptr<NetworkUse> UseNetwork() { return std::make_unique<WinsockNetworkUse>(); }

std::shared_ptr<Resolution> NewResolution(const std::string& host, const std::string& port) {
  return std::make_shared<WinResolution>(host, port);
}

Socket OpenSocket(const Address& address) {
  return static_cast<Socket>(::socket(address.family, address.type, address.protocol));
}

bool SetNonBlocking(Socket s) {
  u_long nonblocking = 1;
  return ioctlsocket(AsSocket(s), FIONBIO, &nonblocking) == 0;
}

int StartConnect(Socket s, const Address& address) {
  if (::connect(AsSocket(s), static_cast<const sockaddr*>(address.address),
                static_cast<int>(address.length)) == 0) {
    return 1;
  }
  return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

ConnectWait WaitConnect(Socket s, int timeout_ms) {
  // A connect that fails shows in the set of failed sockets, one that succeeds in the writable.
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(AsSocket(s), &writable);
  FD_SET(AsSocket(s), &failed);
  timeval tv{};
  tv.tv_sec = static_cast<long>(timeout_ms / 1000);
  tv.tv_usec = static_cast<long>((timeout_ms % 1000) * 1000);
  const int n = ::select(0, nullptr, &writable, &failed, &tv);
  if (n == 0) return ConnectWait::kTimedOut;
  if (n < 0) return ConnectWait::kWaitFailed;
  return FD_ISSET(AsSocket(s), &writable) ? ConnectWait::kReady : ConnectWait::kFailed;
}

int PendingError(Socket s) {
  int so_error = 0;
  int len = sizeof so_error;
  getsockopt(AsSocket(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &len);
  return so_error;
}

const char kWaitCall[] = "select";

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

std::string SocketErrorText(int code) { return "socket error " + std::to_string(code); }

std::string LastSocketError() { return SocketErrorText(WSAGetLastError()); }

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
