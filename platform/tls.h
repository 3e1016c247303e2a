#pragma once
// TLS over TCP for the control centre's mail client. The TLS library (OpenSSL 3) is not linked:
// it is loaded at run time under file names the caller gives, once per process, and stays loaded.
// The Windows build loads "libssl-3-x64.dll" and "libcrypto-3-x64.dll" through the system's DLL
// search; the native build loads libssl.so.3 and libcrypto.so.3.
//
// Servers are verified: the certificate chain must lead to a trusted root (the Windows root store,
// the system's default locations natively, or a CA file that the caller names) and must be valid
// for the host name that the caller connected to.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct TlsLibraryNames {
  std::string ssl;
  std::string crypto;
};

// The file names this build loads by default.
TlsLibraryNames DefaultTlsLibraryNames();

// Loads the TLS library under the given names unless it is loaded already. True when it is loaded
// afterwards. Safe to call from any thread; a failed attempt may be repeated later.
bool LoadTlsLibrary(const TlsLibraryNames& names);
bool TlsLibraryLoaded();

// LastError() of a stream whose deadline has passed.
inline constexpr char kTlsDeadlineText[] = "the time allowed for the connection has run out";

// Where server certificates are checked against.
struct TlsTrust {
  std::string ca_file;  // a PEM file of trusted roots; empty: the system's roots
};

// One TCP connection that can be upgraded to TLS. Every read and write gives up after the I/O
// timeout given to Connect, and everything gives up at the deadline when one is set, however
// slowly the peer keeps sending. Errors are described by LastError() (an English technical text).
class SecureStream {
 public:
  virtual ~SecureStream() = default;
  // From now on the connect, the handshake, every read and every write give up at `deadline`.
  virtual void SetDeadline(std::chrono::steady_clock::time_point deadline) = 0;
  // Connects to host:port (port as decimal text), giving up after connect_timeout_ms in all.
  virtual bool Connect(const std::string& host, const std::string& port, int connect_timeout_ms,
                       int io_timeout_ms) = 0;
  // TLS handshake on the open connection; the server must present a certificate valid for `host`
  // that leads to a root of `trust`. Needs the TLS library loaded. Nothing sent before the
  // handshake is carried over.
  virtual bool StartTls(const std::string& host, const TlsTrust& trust) = 0;
  virtual bool IsTls() const = 0;
  // Sends all bytes.
  virtual bool Write(std::string_view data) = 0;
  // Appends the bytes that arrive next (at least one) to `out`; false on end of stream, error or
  // timeout.
  virtual bool Read(std::string& out) = 0;
  // The local address of the connection as numeric text ("192.0.2.1", "2001:db8::1"); empty when
  // not connected.
  virtual std::string LocalAddress() const = 0;
  // Ends TLS (when on) and closes the connection; harmless when closed.
  virtual void Close() = 0;
  virtual const std::string& LastError() const = 0;
};

std::unique_ptr<SecureStream> NewSecureStream();

}  // namespace platform
