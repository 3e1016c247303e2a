// The system side of the TLS stream natively: dlopen, BSD sockets, the default root locations.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/tls.h"
#include "platform/tls_os.h"

namespace platform {

// These are bare file names, so OpenLibrary hands them to dlopen, which searches the loader's
// usual paths for them.
TlsLibraryNames DefaultTlsLibraryNames() { return {"libssl.so.3", "libcrypto.so.3"}; }

}  // namespace platform

namespace platform::tls_os {

void* OpenLibrary(const std::string& file_name) {
  // RTLD_NOW resolves every symbol at load time, so a library with a missing function fails here
  // and not at its first call. RTLD_LOCAL keeps its symbols out of the global namespace of
  // libraries loaded later. The result is null on failure.
  return dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The result is null when the library has no such symbol.
void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

std::unique_ptr<NetworkUse> UseNetwork() {
  // A write to a connection the server has closed must fail, not end the process; TLS writes go
  // through the library's own write() calls, so the signal is ignored rather than flagged per call.
  struct sigaction current {};
  // Passing nullptr as the new action only reads the current one. A handler that the host process
  // installed is left alone; only the default action, which ends the process, is replaced.
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    signal(SIGPIPE, SIG_IGN);
  }
  return std::make_unique<NetworkUse>();
}

// The result of close is not checked.
void SocketTraits::Close(Socket s) { ::close(static_cast<int>(s)); }

namespace {

// Addresses returns pointers into list_, so they stay valid only while this object lives; this is
// why NewResolution shares it.
class PosixResolution : public Resolution {
 public:
  PosixResolution(std::string host, std::string port)
      : host_(std::move(host)), port_(std::move(port)) {}
  ~PosixResolution() override {
    // list_ stays null until getaddrinfo fills it.
    if (list_) freeaddrinfo(list_);
  }

  void Resolve() override {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // AF_UNSPEC asks for both IPv4 and IPv6 results, in the resolver's order. rc_ keeps the EAI_
    // code for Error.
    rc_ = getaddrinfo(host_.c_str(), port_.c_str(), &hints, &list_);
  }
  // getaddrinfo reports EAI_ codes rather than errno values, hence gai_strerror. An empty string
  // means success.
  std::string Error() const override { return rc_ == 0 ? std::string() : gai_strerror(rc_); }
  std::vector<Address> Addresses() const override {
    std::vector<Address> all;
    for (const addrinfo* ai = list_; ai; ai = ai->ai_next) {
      all.push_back({ai->ai_family, ai->ai_socktype, ai->ai_protocol, ai->ai_addr, ai->ai_addrlen});
    }
    return all;
  }

 private:
  const std::string host_;
  const std::string port_;
  addrinfo* list_ = nullptr;
  int rc_ = 0;
};

}  // namespace

std::shared_ptr<Resolution> NewResolution(const std::string& host, const std::string& port) {
  return std::make_shared<PosixResolution>(host, port);
}

Socket OpenSocket(const Address& address) {
  // SOCK_CLOEXEC keeps the socket from leaking into a program started with exec. The result is -1
  // on failure, with errno set.
  return ::socket(address.family, address.type | SOCK_CLOEXEC, address.protocol);
}

bool SetNonBlocking(Socket s) {
  // The flags are read first so that setting O_NONBLOCK keeps every other status flag.
  const int flags = fcntl(static_cast<int>(s), F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(static_cast<int>(s), F_SETFL, flags | O_NONBLOCK) == 0;
}

// 1 means connected at once, 0 means a non-blocking connect is in progress, and -1 means failed,
// with errno set.
int StartConnect(Socket s, const Address& address) {
  if (::connect(static_cast<int>(s), static_cast<const sockaddr*>(address.address),
                static_cast<socklen_t>(address.length)) == 0) {
    return 1;
  }
  return errno == EINPROGRESS ? 0 : -1;
}

ConnectWait WaitConnect(Socket s, int timeout_ms) {
  // poll tells a writable socket and one that reports an error apart only by flags that need
  // not come alone; the socket's error decides.
  const int n = WaitReady(s, true, timeout_ms);
  // kReady only says the wait ended; the caller must still read PendingError to learn whether the
  // connect succeeded.
  return n > 0 ? ConnectWait::kReady : n == 0 ? ConnectWait::kTimedOut : ConnectWait::kWaitFailed;
}

int PendingError(Socket s) {
  int so_error = 0;
  socklen_t len = sizeof so_error;
  // Reading SO_ERROR also clears it. 0 means no error is pending.
  getsockopt(static_cast<int>(s), SOL_SOCKET, SO_ERROR, &so_error, &len);
  return so_error;
}

const char kWaitCall[] = "poll";

int WaitReady(Socket s, bool for_write, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so a retry after EINTR waits only for the time left. For example,
  // a 1000 ms wait interrupted at 400 ms retries with about 600 ms. A negative timeout_ms gives
  // one check that returns at once.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{static_cast<int>(s), static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
    // Clamping to 0 makes an expired deadline a single non-blocking check; a negative value would
    // make poll wait forever.
    const int n = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (n < 0 && errno == EINTR) continue;
    // An error or hang-up is "ready": the next read or write reports it.
    return n > 0 ? 1 : n;
  }
}

long Send(Socket s, const char* data, std::size_t size) {
  for (;;) {
    // MSG_NOSIGNAL keeps SIGPIPE off this send, whatever UseNetwork did. The result is the bytes
    // sent, kWouldBlock, or -1 with errno set.
    const ssize_t n = ::send(static_cast<int>(s), data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kWouldBlock;
    return static_cast<long>(n);
  }
}

long Recv(Socket s, char* data, std::size_t size) {
  for (;;) {
    // 0 means the peer closed the connection in an orderly way.
    const ssize_t n = ::recv(static_cast<int>(s), data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kWouldBlock;
    return static_cast<long>(n);
  }
}

int SslFd(Socket s) { return static_cast<int>(s); }

std::string LocalAddress(Socket s) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (getsockname(static_cast<int>(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  // Any family other than AF_INET6 is read as IPv4.
  const void* bytes =
      addr.ss_family == AF_INET6
          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr)
          : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&addr)->sin_addr);
  if (!inet_ntop(addr.ss_family, bytes, text, sizeof text)) return {};
  return text;
}

std::string SocketErrorText(int code) { return std::strerror(code); }

std::string LastSocketError() { return SocketErrorText(errno); }

bool UseSystemRoots(const TlsApi& api, SSL_CTX* ctx) {
  // True only says the default locations were set; it does not prove that they hold any
  // certificates.
  return api.SSL_CTX_set_default_verify_paths(ctx) == 1;
}

}  // namespace platform::tls_os
