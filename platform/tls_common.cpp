// The TLS library loader, the connect and the TLS stream, the same on every system; the system
// parts are in tls_win.cpp and tls_posix.cpp (through tls_os.h).
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/thread.h"
#include "platform/tls.h"
#include "platform/tls_os.h"

namespace platform {
namespace {

using namespace tls_os;

std::mutex g_load_mutex;
TlsApi g_api{};
bool g_loaded = false;  // written under g_load_mutex, once, before any stream uses g_api

template <typename F>
bool Bind(void* library, const char* name, F& slot) {
  void* p = FindSymbol(library, name);
  if (!p) return false;
  slot = reinterpret_cast<F>(p);
  return true;
}

bool BindAll(void* ssl, void* crypto, TlsApi& a) {
  bool ok = true;
#define VX_TLS_BIND(lib, fn) ok = Bind(lib, #fn, a.fn) && ok
  VX_TLS_BIND(ssl, TLS_client_method);
  VX_TLS_BIND(ssl, SSL_CTX_new);
  VX_TLS_BIND(ssl, SSL_CTX_free);
  VX_TLS_BIND(ssl, SSL_CTX_set_default_verify_paths);
  VX_TLS_BIND(ssl, SSL_CTX_load_verify_locations);
  VX_TLS_BIND(ssl, SSL_CTX_get_cert_store);
  VX_TLS_BIND(ssl, SSL_CTX_set_verify);
  VX_TLS_BIND(ssl, SSL_CTX_ctrl);
  VX_TLS_BIND(ssl, SSL_new);
  VX_TLS_BIND(ssl, SSL_free);
  VX_TLS_BIND(ssl, SSL_set_fd);
  VX_TLS_BIND(ssl, SSL_set1_host);
  VX_TLS_BIND(ssl, SSL_ctrl);
  VX_TLS_BIND(ssl, SSL_connect);
  VX_TLS_BIND(ssl, SSL_read);
  VX_TLS_BIND(ssl, SSL_write);
  VX_TLS_BIND(ssl, SSL_get_error);
  VX_TLS_BIND(ssl, SSL_shutdown);
  VX_TLS_BIND(ssl, SSL_get_verify_result);
  VX_TLS_BIND(crypto, ERR_get_error);
  VX_TLS_BIND(crypto, ERR_error_string_n);
  VX_TLS_BIND(crypto, ERR_clear_error);
  VX_TLS_BIND(crypto, X509_verify_cert_error_string);
  VX_TLS_BIND(crypto, d2i_X509);
  VX_TLS_BIND(crypto, X509_free);
  VX_TLS_BIND(crypto, X509_STORE_add_cert);
#undef VX_TLS_BIND
  return ok;
}

// The oldest queued OpenSSL error as text (the queue is cleared); `fallback` when none.
std::string TlsErrorText(const std::string& fallback) {
  const unsigned long code = g_api.ERR_get_error();
  g_api.ERR_clear_error();
  if (code == 0) return fallback;
  char buf[256] = {};
  g_api.ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

using Clock = std::chrono::steady_clock;

// Waits for the connect under way on `s` until the deadline: true once it has connected, else
// false with `error` set.
bool AwaitConnect(Socket s, Clock::time_point deadline, std::string& error) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) {
    error = "connection timed out";
    return false;
  }
  const ConnectWait waited = WaitConnect(s, static_cast<int>(left));
  if (waited == ConnectWait::kTimedOut) {
    error = "connection timed out";
    return false;
  }
  if (waited == ConnectWait::kWaitFailed) {
    error = std::string(kWaitCall) + ": " + LastSocketError();
    return false;
  }
  const int so_error = PendingError(s);
  if (so_error == 0 && waited == ConnectWait::kReady) return true;
  error = "connection failed: " + SocketErrorText(so_error);
  return false;
}

// Connects to host:port within connect_timeout_ms in all, resolving the host name included
// (every address of the host is tried in turn). The socket is left non-blocking: every wait is
// the caller's, through WaitReady. An empty owner and `error` on failure.
OwnedSocket ConnectSocket(const std::string& host, const std::string& port, int connect_timeout_ms,
                          std::string& error) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(connect_timeout_ms);
  // The resolver takes no timeout: it runs on a thread of its own, within the same time.
  const std::shared_ptr<Resolution> lookup = NewResolution(host, port);
  const Waited waited = RunWithin([lookup] { lookup->Resolve(); }, connect_timeout_ms);
  if (waited != Waited::kEnded) {
    error = UnresolvedText(waited);
    return {};
  }
  if (const std::string why = lookup->Error(); !why.empty()) {
    error = "cannot resolve the server: " + why;
    return {};
  }
  error = "connection failed";
  for (const Address& address : lookup->Addresses()) {
    OwnedSocket s(OpenSocket(address));
    if (!s) {
      error = "cannot create socket: " + LastSocketError();
      continue;
    }
    if (SetNonBlocking(s.get())) {
      const int started = StartConnect(s.get(), address);
      if (started > 0) return s;
      if (started < 0) {
        error = "connection failed: " + LastSocketError();
      } else if (AwaitConnect(s.get(), deadline, error)) {
        return s;
      }
    }
    if (Clock::now() >= deadline) break;
  }
  return {};
}

class Stream : public SecureStream {
 public:
  ~Stream() override { Close(); }

  void SetDeadline(std::chrono::steady_clock::time_point deadline) override {
    deadline_ = deadline;
    has_deadline_ = true;
  }

  bool Connect(const std::string& host, const std::string& port, int connect_timeout_ms,
               int io_timeout_ms) override {
    Close();
    io_timeout_ms_ = io_timeout_ms;
    int budget = connect_timeout_ms;
    if (has_deadline_) {
      const long long left = MsLeft();
      if (left <= 0) return Fail(kTlsDeadlineText);
      if (left < budget) budget = static_cast<int>(left);
    }
    socket_ = ConnectSocket(host, port, budget, error_);
    if (socket_) return true;
    return has_deadline_ && MsLeft() <= 0 ? Fail(kTlsDeadlineText) : false;
  }

  bool StartTls(const std::string& host, const TlsTrust& trust) override {
    if (!socket_) return Fail("not connected");
    if (ssl_) return Fail("TLS is on already");
    if (!TlsLibraryLoaded()) return Fail("TLS library not loaded");
    const TlsApi& a = g_api;
    a.ERR_clear_error();
    ctx_ = a.SSL_CTX_new(a.TLS_client_method());
    if (!ctx_) return Fail(TlsErrorText("cannot create TLS context"));
    a.SSL_CTX_ctrl(ctx_, kSslCtrlSetMinProtoVersion, kTls12Version, nullptr);
    a.SSL_CTX_set_verify(ctx_, kSslVerifyPeer, nullptr);
    const bool roots = trust.ca_file.empty() ? UseSystemRoots(a, ctx_)
                                             : a.SSL_CTX_load_verify_locations(
                                                   ctx_, trust.ca_file.c_str(), nullptr) == 1;
    if (!roots) return Fail(TlsErrorText("no trusted roots"));
    ssl_ = a.SSL_new(ctx_);
    if (!ssl_) return Fail(TlsErrorText("cannot create TLS session"));
    // The certificate must name the host; an empty host name would switch that check off.
    if (host.empty() || a.SSL_set1_host(ssl_, host.c_str()) != 1) {
      return Fail("cannot check the server certificate against the host name");
    }
    if (!LooksLikeIpAddress(host)) {
      a.SSL_ctrl(ssl_, kSslCtrlSetTlsextHostname, kTlsExtNameTypeHostName,
                 const_cast<char*>(host.c_str()));
    }
    if (a.SSL_set_fd(ssl_, SslFd(socket_.get())) != 1)
      return Fail(TlsErrorText("cannot attach socket"));
    for (;;) {
      if (!BeforeIo()) return DropSession();
      a.ERR_clear_error();
      const int rc = a.SSL_connect(ssl_);
      if (rc == 1) break;
      const int why_not = a.SSL_get_error(ssl_, rc);
      if (why_not == kSslErrorWantRead || why_not == kSslErrorWantWrite) {
        if (!Await(why_not == kSslErrorWantWrite, "TLS handshake failed or timed out")) {
          return DropSession();
        }
        continue;
      }
      const long verify = a.SSL_get_verify_result(ssl_);
      std::string why = TlsErrorText("TLS handshake failed");
      if (verify != kX509VOk)
        why += std::string(" (") + a.X509_verify_cert_error_string(verify) + ")";
      Fail("TLS handshake failed: " + why);
      return DropSession();
    }
    // The handshake succeeds only with a verified peer; make sure of it all the same.
    if (a.SSL_get_verify_result(ssl_) != kX509VOk) {
      return Fail("server certificate not verified");
    }
    tls_ = true;
    return true;
  }

  bool IsTls() const override { return tls_; }

  bool Write(std::string_view data) override {
    if (!socket_) return Fail("not connected");
    while (!data.empty()) {
      if (!BeforeIo()) return false;
      // A TLS write that has to wait is repeated with the same bytes.
      const std::size_t chunk = data.size() > (1u << 20) ? (1u << 20) : data.size();
      long n;
      if (tls_) {
        g_api.ERR_clear_error();
        n = g_api.SSL_write(ssl_, data.data(), static_cast<int>(chunk));
        if (n <= 0) {
          const int why_not = g_api.SSL_get_error(ssl_, static_cast<int>(n));
          if (why_not != kSslErrorWantRead && why_not != kSslErrorWantWrite) {
            return Fail(TlsErrorText("TLS write failed"));
          }
          if (!Await(why_not == kSslErrorWantWrite, "TLS write failed or timed out")) return false;
          continue;
        }
      } else {
        n = tls_os::Send(socket_.get(), data.data(), chunk);
        if (n == kWouldBlock) {
          if (!Await(true, "send failed or timed out")) return false;
          continue;
        }
        if (n <= 0) return Fail("send failed: " + LastSocketError());
      }
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  bool Read(std::string& out) override {
    if (!socket_) return Fail("not connected");
    char buf[4096];
    for (;;) {
      if (!BeforeIo()) return false;
      long n;
      if (tls_) {
        g_api.ERR_clear_error();
        n = g_api.SSL_read(ssl_, buf, sizeof buf);
        if (n <= 0) {
          const int why_not = g_api.SSL_get_error(ssl_, static_cast<int>(n));
          if (why_not == kSslErrorZeroReturn) return Fail("connection closed by the server");
          if (why_not != kSslErrorWantRead && why_not != kSslErrorWantWrite) {
            return Fail(TlsErrorText("TLS read failed or timed out"));
          }
          // Also a record that arrives a byte at a time waits here, within the deadline.
          if (!Await(why_not == kSslErrorWantWrite, "TLS read failed or timed out")) return false;
          continue;
        }
      } else {
        n = tls_os::Recv(socket_.get(), buf, sizeof buf);
        if (n == 0) return Fail("connection closed by the server");
        if (n == kWouldBlock) {
          if (!Await(false, "receive failed or timed out")) return false;
          continue;
        }
        if (n < 0) return Fail("receive failed or timed out: " + LastSocketError());
      }
      out.append(buf, static_cast<std::size_t>(n));
      return true;
    }
  }

  std::string LocalAddress() const override {
    return socket_ ? tls_os::LocalAddress(socket_.get()) : std::string();
  }

  void Close() override {
    if (ssl_) {
      if (tls_) g_api.SSL_shutdown(ssl_);  // one close notify; the answer is not awaited
      g_api.SSL_free(ssl_);
      ssl_ = nullptr;
    }
    if (ctx_) {
      g_api.SSL_CTX_free(ctx_);
      ctx_ = nullptr;
      g_api.ERR_clear_error();  // the error queue is per thread; leave it empty
    }
    tls_ = false;
    socket_.Reset();
  }

  const std::string& LastError() const override { return error_; }

 private:
  bool Fail(std::string why) {
    error_ = std::move(why);
    return false;
  }
  // After a failed handshake: the session goes, the reason stays.
  bool DropSession() {
    g_api.SSL_free(ssl_);
    ssl_ = nullptr;
    return false;
  }
  long long MsLeft() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ -
                                                                 std::chrono::steady_clock::now())
        .count();
  }
  // False once the deadline has passed.
  bool BeforeIo() { return !has_deadline_ || MsLeft() > 0 || Fail(kTlsDeadlineText); }
  // Waits until the socket is ready, for the I/O timeout but no longer than to the deadline.
  bool Await(bool for_write, const char* failure) {
    int budget = io_timeout_ms_;
    bool cut = false;
    if (has_deadline_) {
      const long long left = MsLeft();
      if (left <= 0) return Fail(kTlsDeadlineText);
      if (left < budget) {
        budget = static_cast<int>(left);
        cut = true;
      }
    }
    const int ready = tls_os::WaitReady(socket_.get(), for_write, budget);
    if (ready > 0) return true;
    if (ready == 0) return Fail(cut ? kTlsDeadlineText : std::string(failure) + ": timed out");
    return Fail(std::string(failure) + ": " + LastSocketError());
  }
  static bool LooksLikeIpAddress(const std::string& host) {
    if (host.find(':') != std::string::npos) return true;
    for (char c : host) {
      if (!((c >= '0' && c <= '9') || c == '.')) return false;
    }
    return true;
  }

  const std::unique_ptr<NetworkUse> network_ = UseNetwork();  // first: outlives the socket
  OwnedSocket socket_;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  bool tls_ = false;
  int io_timeout_ms_ = 60000;
  bool has_deadline_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::string error_;
};

}  // namespace

namespace tls_os {
namespace {

// A RunWithin job: shared by the thread that runs it and the one that waits for it, so that
// whichever of them finishes last frees it.
struct Job {
  std::function<void()> work;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

void RunJob(void* arg) {
  const std::shared_ptr<Job> job = std::move(*static_cast<std::shared_ptr<Job>*>(arg));
  delete static_cast<std::shared_ptr<Job>*>(arg);
  try {
    job->work();
  } catch (...) {
    // Nothing may leave a thread; the waiter learns only that the work has ended.
  }
  job->work = nullptr;  // what the work holds goes on this thread
  std::lock_guard<std::mutex> lock(job->mutex);
  job->done = true;
  job->ended.notify_all();
}

}  // namespace

Waited RunWithin(std::function<void()> work, int timeout_ms) {
  constexpr std::size_t kStackSize = 1 << 20;
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  auto* arg = new std::shared_ptr<Job>(job);
  try {
    StartDetachedThread(kStackSize, &RunJob, arg, "cannot start a thread");
  } catch (const std::system_error&) {
    delete arg;
    return Waited::kNotStarted;
  }
  std::unique_lock<std::mutex> lock(job->mutex);
  const bool ended = job->ended.wait_for(
      lock, std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0), [&] { return job->done; });
  return ended ? Waited::kEnded : Waited::kTimedOut;
}

}  // namespace tls_os

bool LoadTlsLibrary(const TlsLibraryNames& names) {
  std::lock_guard<std::mutex> lock(g_load_mutex);
  if (g_loaded) return true;
  // libssl needs libcrypto: load that first.
  void* crypto = OpenLibrary(names.crypto);
  if (!crypto) return false;
  void* ssl = OpenLibrary(names.ssl);
  if (!ssl) return false;
  TlsApi api{};
  if (!BindAll(ssl, crypto, api)) return false;
  g_api = api;
  g_loaded = true;
  return true;
}

bool TlsLibraryLoaded() {
  std::lock_guard<std::mutex> lock(g_load_mutex);
  return g_loaded;
}

std::unique_ptr<SecureStream> NewSecureStream() { return std::make_unique<Stream>(); }

}  // namespace platform
