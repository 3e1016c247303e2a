#pragma once
// Internal to platform/: what the portable TLS stream (tls_common.cpp) needs from the system
// (tls_win.cpp, tls_posix.cpp): loading a library and its functions, the steps of a TCP connect,
// sockets with timeouts, and the system's trusted roots. Also the few OpenSSL 3 functions the
// stream calls, declared here by hand with opaque handles so that no OpenSSL header is needed to
// build.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/owned.h"

namespace platform::tls_os {

// Opaque OpenSSL types.
struct SSL_METHOD;
struct SSL_CTX;
struct SSL;
struct X509;
struct X509_STORE;
struct X509_STORE_CTX;

// OpenSSL 3 constants (ABI values).
inline constexpr int kSslVerifyPeer = 0x01;
inline constexpr int kSslErrorWantRead = 2;
inline constexpr int kSslErrorWantWrite = 3;
inline constexpr int kSslErrorZeroReturn = 6;
inline constexpr int kSslCtrlSetMinProtoVersion = 123;
inline constexpr int kSslCtrlSetTlsextHostname = 55;
inline constexpr long kTlsExtNameTypeHostName = 0;
inline constexpr long kTls12Version = 0x0303;
inline constexpr long kX509VOk = 0;

// The functions of libssl and libcrypto that the stream calls.
struct TlsApi {
  // libssl
  const SSL_METHOD* (*TLS_client_method)();
  SSL_CTX* (*SSL_CTX_new)(const SSL_METHOD*);
  void (*SSL_CTX_free)(SSL_CTX*);
  int (*SSL_CTX_set_default_verify_paths)(SSL_CTX*);
  int (*SSL_CTX_load_verify_locations)(SSL_CTX*, const char*, const char*);
  X509_STORE* (*SSL_CTX_get_cert_store)(const SSL_CTX*);
  void (*SSL_CTX_set_verify)(SSL_CTX*, int, int (*)(int, X509_STORE_CTX*));
  long (*SSL_CTX_ctrl)(SSL_CTX*, int, long, void*);
  SSL* (*SSL_new)(SSL_CTX*);
  void (*SSL_free)(SSL*);
  int (*SSL_set_fd)(SSL*, int);
  int (*SSL_set1_host)(SSL*, const char*);
  long (*SSL_ctrl)(SSL*, int, long, void*);
  int (*SSL_connect)(SSL*);
  int (*SSL_read)(SSL*, void*, int);
  int (*SSL_write)(SSL*, const void*, int);
  int (*SSL_get_error)(const SSL*, int);
  int (*SSL_shutdown)(SSL*);
  long (*SSL_get_verify_result)(const SSL*);
  // libcrypto
  unsigned long (*ERR_get_error)();
  void (*ERR_error_string_n)(unsigned long, char*, std::size_t);
  void (*ERR_clear_error)();
  const char* (*X509_verify_cert_error_string)(long);
  X509* (*d2i_X509)(X509**, const unsigned char**, long);
  void (*X509_free)(X509*);
  int (*X509_STORE_add_cert)(X509_STORE*, X509*);
};

// Library loading: a handle, or nullptr when the file cannot be loaded. Libraries stay loaded.
void* OpenLibrary(const std::string& file_name);
void* FindSymbol(void* library, const char* name);

// TCP sockets. A socket is held as a number; kNoSocket is none.
using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// How a socket is closed (on Windows through platform::SocketTraits); the stream and the connect
// hold their sockets in an OwnedSocket.
struct SocketTraits {
  static Socket Invalid() { return kNoSocket; }
  static void Close(Socket s);
};
using OwnedSocket = Owned<Socket, SocketTraits>;

// The use of the socket library for the owner's lifetime: on Windows one reference to Winsock;
// natively only the setting that lets a write to a closed connection fail rather than end the
// process. A stream holds one while it lives.
class NetworkUse {
 public:
  virtual ~NetworkUse() = default;
};
std::unique_ptr<NetworkUse> UseNetwork();

// Runs `work` on a thread of its own and waits up to timeout_ms for it to end. When it has not
// ended by then it goes on to its end unobserved, so it must own, or share, everything it
// touches. For blocking calls that take no timeout of their own (name resolution).
enum class Waited { kEnded, kTimedOut, kNotStarted /* no thread: `work` never ran */ };
Waited RunWithin(std::function<void()> work, int timeout_ms);

// The error text of a name resolution that did not end (a Waited other than kEnded).
inline const char* UnresolvedText(Waited waited) {
  return waited == Waited::kTimedOut ? "cannot resolve the server: timed out"
                                     : "cannot resolve the server: no thread to resolve on";
}

// One address of the server as the system's resolver gave it.
struct Address {
  int family;
  int type;
  int protocol;
  const void* address;  // the system's socket address, `length` bytes
  std::size_t length;
};

// The name resolution of one server (host and port as text) for a TCP connection. The resolver
// takes no timeout, so Resolve runs on a thread of its own (RunWithin) and may end after the
// connect has stopped waiting: the resolution owns all that it needs (on Windows a reference to
// Winsock of its own) and is shared by the two threads.
class Resolution {
 public:
  virtual ~Resolution() = default;
  // Asks the system's resolver and waits for its answer.
  virtual void Resolve() = 0;
  // After Resolve: the resolver's error as text; empty when it answered with addresses.
  virtual std::string Error() const = 0;
  // After Resolve: the addresses in the resolver's order, valid while the resolution lives.
  virtual std::vector<Address> Addresses() const = 0;
};
std::shared_ptr<Resolution> NewResolution(const std::string& host, const std::string& port);

// The steps of a connect that differ from system to system; tls_common.cpp joins them (the
// resolution on its thread, each address in turn within the time allowed, the error texts).
// A new TCP socket for the address, or kNoSocket (LastSocketError tells why).
Socket OpenSocket(const Address& address);
bool SetNonBlocking(Socket s);
// Starts connecting the non-blocking socket: 1 connected, 0 under way, -1 failed (LastSocketError
// tells why).
int StartConnect(Socket s, const Address& address);
// How the wait for a connect under way ended.
enum class ConnectWait {
  kReady,       // writable, or reporting an error where the system does not tell the two apart
  kFailed,      // reporting an error and not writable
  kTimedOut,    // neither within the time
  kWaitFailed,  // the wait itself failed: LastSocketError tells why
};
ConnectWait WaitConnect(Socket s, int timeout_ms);
// The error that the socket reports (SO_ERROR): 0 when its connect succeeded.
int PendingError(Socket s);
// The system's call that the waits wait in ("poll", "select"), for the error texts.
extern const char kWaitCall[];

// Waits up to timeout_ms until the socket can be read (or written): 1 ready, 0 timed out, -1 on
// an error.
int WaitReady(Socket s, bool for_write, int timeout_ms);
// Plain sends and receives on the non-blocking socket: the byte count, kWouldBlock when nothing
// can be done without waiting, or -1; Recv returns 0 at the end.
inline constexpr long kWouldBlock = -2;
long Send(Socket s, const char* data, std::size_t size);
long Recv(Socket s, char* data, std::size_t size);
// The socket as the int that SSL_set_fd takes.
int SslFd(Socket s);
std::string LocalAddress(Socket s);
// A text for a socket error code of the system, and for the last socket error of this thread.
std::string SocketErrorText(int code);
std::string LastSocketError();

// Makes the system's trusted roots those of the context; false when none could be added.
bool UseSystemRoots(const TlsApi& api, SSL_CTX* ctx);

}  // namespace platform::tls_os
