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

#include "platform/tls.h"
#include "platform/tls_os.h"

namespace platform {

TlsLibraryNames DefaultTlsLibraryNames() { return {"libssl.so.3", "libcrypto.so.3"}; }

}  // namespace platform

namespace platform::tls_os {

void* OpenLibrary(const std::string& file_name) {
  return dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

std::unique_ptr<NetworkUse> UseNetwork() {
  // A write to a connection the server has closed must fail, not end the process; TLS writes go
  // through the library's own write() calls, so the signal is ignored rather than flagged per call.
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    signal(SIGPIPE, SIG_IGN);
  }
  return std::make_unique<NetworkUse>();
}

namespace {

// The outcome of one name resolution, shared with the thread that resolves.
struct Lookup {
  addrinfo* list = nullptr;
  int rc = 0;
  ~Lookup() {
    if (list) freeaddrinfo(list);
  }
};

bool SetBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

}  // namespace

Socket Connect(const std::string& host, const std::string& port, int connect_timeout_ms,
               std::string& error) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(connect_timeout_ms);
  // The resolver takes no timeout: it runs on a thread of its own, within the same time.
  const auto lookup = std::make_shared<Lookup>();
  const Waited waited = RunWithin(
      [lookup, host, port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        lookup->rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &lookup->list);
      },
      connect_timeout_ms);
  if (waited != Waited::kEnded) {
    error = UnresolvedText(waited);
    return kNoSocket;
  }
  if (lookup->rc != 0) {
    error = std::string("cannot resolve the server: ") + gai_strerror(lookup->rc);
    return kNoSocket;
  }
  error = "connection failed";
  for (addrinfo* ai = lookup->list; ai; ai = ai->ai_next) {
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      error = std::string("cannot create socket: ") + std::strerror(errno);
      continue;
    }
    bool connected = false;
    if (SetBlocking(fd, false)) {
      if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
        connected = true;
      } else if (errno == EINPROGRESS) {
        for (;;) {
          const auto left =
              std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                  .count();
          if (left <= 0) {
            error = "connection timed out";
            break;
          }
          pollfd p{fd, POLLOUT, 0};
          const int n = ::poll(&p, 1, static_cast<int>(left));
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            error = n == 0 ? "connection timed out" : std::string("poll: ") + std::strerror(errno);
            break;
          }
          int so_error = 0;
          socklen_t len = sizeof so_error;
          getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len);
          if (so_error == 0) {
            connected = true;
          } else {
            error = std::string("connection failed: ") + std::strerror(so_error);
          }
          break;
        }
      } else {
        error = std::string("connection failed: ") + std::strerror(errno);
      }
    }
    if (connected) return fd;
    ::close(fd);
    if (Clock::now() >= deadline) break;
  }
  return kNoSocket;
}

int WaitReady(Socket s, bool for_write, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{static_cast<int>(s), static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
    const int n = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (n < 0 && errno == EINTR) continue;
    // An error or hang-up is "ready": the next read or write reports it.
    return n > 0 ? 1 : n;
  }
}

long Send(Socket s, const char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::send(static_cast<int>(s), data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kWouldBlock;
    return static_cast<long>(n);
  }
}

long Recv(Socket s, char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(static_cast<int>(s), data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kWouldBlock;
    return static_cast<long>(n);
  }
}

void Close(Socket s) { ::close(static_cast<int>(s)); }

int SslFd(Socket s) { return static_cast<int>(s); }

std::string LocalAddress(Socket s) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (getsockname(static_cast<int>(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  const void* bytes =
      addr.ss_family == AF_INET6
          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr)
          : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&addr)->sin_addr);
  if (!inet_ntop(addr.ss_family, bytes, text, sizeof text)) return {};
  return text;
}

std::string LastSocketError() { return std::strerror(errno); }

bool UseSystemRoots(const TlsApi& api, SSL_CTX* ctx) {
  return api.SSL_CTX_set_default_verify_paths(ctx) == 1;
}

}  // namespace platform::tls_os
