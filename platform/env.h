#pragma once
// The context that logic takes from the operating system. Logic receives an Env& and asks it for
// what it needs; the product passes Env::Default(), tests pass a fake (tests/support/fake_env.h)
// with an in-memory registry, a fixed clock, fixed regional formats and a temporary folder as the
// module's own folder. Files themselves go through platform/fs.h on real (temporary) folders.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A wall-clock time in the local time zone.
struct LocalTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// Values under HKEY_CURRENT_USER. Key paths are given as the product writes them, with or
// without a leading backslash ("\SOFTWARE\...").
class Registry {
 public:
  virtual ~Registry() = default;
  // The text of a value; nullopt when the key or the value is missing. Throws std::runtime_error
  // when the value exists but is not text.
  virtual std::optional<std::string> ReadString(const std::string& key,
                                                const std::string& name) = 0;
  // The texts of several values of one key, in the order of `names`, read through one open of
  // the key: each as ReadString gives it. Throws as ReadString does, at the first value that is
  // not text.
  virtual std::vector<std::optional<std::string>> ReadStrings(
      const std::string& key, const std::vector<std::string>& names) {
    std::vector<std::optional<std::string>> values;
    values.reserve(names.size());
    for (const auto& name : names) values.push_back(ReadString(key, name));
    return values;
  }
  // Creates the key when needed and writes a REG_SZ value. Throws std::runtime_error on failure.
  virtual void WriteString(const std::string& key, const std::string& name,
                           const std::string& value) = 0;
  // Opens the key as WriteString does, creating it when missing, and deletes a value; false when
  // the value was not there or could not be deleted.
  virtual bool DeleteValue(const std::string& key, const std::string& name) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
};

// The regional settings that texts are formatted and parsed with.
class Regional {
 public:
  virtual ~Regional() = default;
  virtual char DecimalSeparator() = 0;
  virtual std::string ShortDate(const LocalTime& t) = 0;  // the regional short date format
  virtual std::string LongTime(const LocalTime& t) = 0;   // the regional long time format
};

// One UDP socket that sends datagrams to one peer; nothing is bound and nothing is received.
class DatagramSocket {
 public:
  virtual ~DatagramSocket() = default;
  // Takes host:port (an IPv4 address) as the peer; false when it is not one. Sends nothing: the
  // system socket (broadcast allowed) is made at the first Send, so a socket that never sends
  // makes no system call, and one that cannot be made fails that Send.
  virtual bool Connect(const std::string& host, std::uint16_t port) = 0;
  // Sends one datagram to the peer; the number of bytes sent, or -1.
  virtual int Send(std::string_view payload) = 0;
  // Closes the socket; harmless when it was never connected.
  virtual void Disconnect() = 0;
};

class Env {
 public:
  virtual ~Env() = default;
  virtual Registry& registry() = 0;
  virtual Clock& clock() = 0;
  virtual Regional& regional() = 0;
  // This module's own file (the DLL for the library, the program for the centre) and the
  // "FileVersion" text of its version resource: OwnModulePath and OwnFileVersion of
  // platform/module.h in the system's context.
  virtual std::string ModulePath() = 0;
  virtual std::string FileVersion() = 0;
  virtual std::unique_ptr<DatagramSocket> NewDatagramSocket() = 0;

  // The host's text (an instrument code, bytes of its ANSI code page) as UTF-8, and UTF-8 text
  // as the host's bytes (nullopt when the code page cannot write it): platform::AnsiToUtf8 and
  // platform::Utf8ToAnsi of platform/host_text.h, which gives the rule of where each is used. A
  // test context may stand in a code page of its own.
  virtual std::string HostTextToUtf8(std::string_view host_text);
  virtual std::optional<std::string> Utf8ToHostText(std::string_view utf8);

  // The real operating system for this module, built at the first call that asks for it; throws
  // (std::bad_alloc) when it cannot be built then, and a later call tries again.
  static Env& Default();
  // Default(), or nullptr when it cannot be built: for callers that may not throw.
  static Env* TryDefault() noexcept;
};

}  // namespace platform
