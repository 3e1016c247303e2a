#pragma once
// A test context for logic that takes a platform::Env: an in-memory registry, a fixed clock,
// settable regional formats and decimal separator, a module path inside a fresh temporary folder,
// and real UDP sockets (so a listener on 127.0.0.1 inside the test sees every datagram).
//
//   vx_test::FakeEnv env;                       // module file: <temp>/VORLIX.dll
//   env.registry_.Set("\\SOFTWARE\\...", "UDP_Port", "9999");
//   env.clock_.now = {2025, 3, 14, 9, 30, 0};
//   env.regional_.decimal = ',';
//   SomeLogic(env, ...);

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/env.h"
#include "platform/udp.h"
#include "tests/support/temp_dir.h"

namespace vx_test {

// Keys and value names compare without regard to case, as in the Windows registry; a leading
// backslash of a key path is ignored.
class FakeRegistry : public platform::Registry {
 public:
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) override {
    ++reads;
    const auto it = values_.find(Id(key, name));
    if (it == values_.end()) return std::nullopt;
    if (!it->second.has_value())
      throw std::runtime_error("registry value " + name + " is not text");
    return it->second;
  }
  void WriteString(const std::string& key, const std::string& name,
                   const std::string& value) override {
    if (fail_writes) throw std::runtime_error("registry write refused");
    values_[Id(key, name)] = value;
  }
  bool DeleteValue(const std::string& key, const std::string& name) override {
    return values_.erase(Id(key, name)) > 0;
  }

  // Test helpers.
  void Set(const std::string& key, const std::string& name, const std::string& value) {
    values_[Id(key, name)] = value;
  }
  // A value that exists but is not text (for instance a REG_DWORD): reading it throws.
  void SetNonText(const std::string& key, const std::string& name) {
    values_[Id(key, name)] = std::nullopt;
  }
  bool Has(const std::string& key, const std::string& name) const {
    return values_.count(Id(key, name)) > 0;
  }
  std::optional<std::string> Get(const std::string& key, const std::string& name) const {
    const auto it = values_.find(Id(key, name));
    return it == values_.end() ? std::nullopt : it->second;
  }
  void Clear() { values_.clear(); }

  int reads = 0;
  bool fail_writes = false;

 private:
  static std::string Fold(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  }
  static std::pair<std::string, std::string> Id(const std::string& key, const std::string& name) {
    std::string k = key;
    while (!k.empty() && k.front() == '\\') k.erase(k.begin());
    return {Fold(k), Fold(name)};
  }
  std::map<std::pair<std::string, std::string>, std::optional<std::string>> values_;
};

class FakeClock : public platform::Clock {
 public:
  platform::LocalTime Now() override { return now; }
  platform::LocalTime now{2025, 3, 14, 9, 30, 15, 250};
};

// Formats default to yyyy-mm-dd and hh:mm:ss with '.' as decimal separator; tests may replace
// them.
class FakeRegional : public platform::Regional {
 public:
  char DecimalSeparator() override { return decimal; }
  std::string ShortDate(const platform::LocalTime& t) override { return short_date(t); }
  std::string LongTime(const platform::LocalTime& t) override { return long_time(t); }

  char decimal = '.';
  std::function<std::string(const platform::LocalTime&)> short_date =
      [](const platform::LocalTime& t) {
        char b[32];
        std::snprintf(b, sizeof b, "%04d-%02d-%02d", t.year, t.month, t.day);
        return std::string(b);
      };
  std::function<std::string(const platform::LocalTime&)> long_time =
      [](const platform::LocalTime& t) {
        char b[32];
        std::snprintf(b, sizeof b, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        return std::string(b);
      };
};

// A real UDP socket whose connect can be made to fail, counting what passes through it.
class FakeSocketStats {
 public:
  int created = 0;
  int connected = 0;
  int disconnected = 0;
  int destroyed = 0;
};

class FakeEnv : public platform::Env {
 public:
  explicit FakeEnv(std::string module_name = "VORLIX.dll")
      : module_path(dir.Path(module_name)), module_folder(dir.Path("")) {
    module_folder += platform::PathSeparator();
  }

  platform::Registry& registry() override { return registry_; }
  platform::Clock& clock() override { return clock_; }
  platform::Regional& regional() override { return regional_; }
  std::string ModulePath() override { return module_path; }
  std::string FileVersion() override { return file_version; }
  std::unique_ptr<platform::DatagramSocket> NewDatagramSocket() override {
    ++sockets.created;
    return std::make_unique<Socket>(*this);
  }

  // The folder holding the module file, with its trailing separator.
  const std::string& Folder() const { return module_folder; }

  TempDir dir;  // the module's own folder; removed with the FakeEnv
  FakeRegistry registry_;
  FakeClock clock_;
  FakeRegional regional_;
  std::string module_path;
  std::string module_folder;
  std::string file_version = "3.8.1.30";
  bool connect_fails = false;  // every Connect returns false and sends nothing
  FakeSocketStats sockets;

 private:
  class Socket : public platform::DatagramSocket {
   public:
    explicit Socket(FakeEnv& env) : env_(env), real_(platform::NewUdpSocket()) {}
    ~Socket() override { ++env_.sockets.destroyed; }
    bool Connect(const std::string& host, std::uint16_t port) override {
      if (env_.connect_fails) return false;
      const bool ok = real_->Connect(host, port);
      if (ok) ++env_.sockets.connected;
      return ok;
    }
    int Send(std::string_view payload) override { return real_->Send(payload); }
    void Disconnect() override {
      ++env_.sockets.disconnected;
      real_->Disconnect();
    }

   private:
    FakeEnv& env_;
    std::unique_ptr<platform::DatagramSocket> real_;
  };
};

// A listener on 127.0.0.1 at a port the system chooses; collects datagrams for checking.
class UdpListener {
 public:
  UdpListener() {
    if (!receiver_.Bind("127.0.0.1", 0)) throw std::runtime_error("cannot bind a UDP listener");
  }
  std::uint16_t Port() const { return receiver_.Port(); }
  std::string PortText() const { return std::to_string(Port()); }
  // The next datagram, or nullopt when none arrives within timeout_ms.
  std::optional<std::string> Next(int timeout_ms = 2000) { return receiver_.Receive(timeout_ms); }
  // True when no datagram arrives within timeout_ms.
  bool Silent(int timeout_ms = 100) { return !receiver_.Receive(timeout_ms).has_value(); }

 private:
  platform::UdpReceiver receiver_;
};

}  // namespace vx_test
