#pragma once
// A test context for logic that takes a platform::Env: an in-memory registry, a fixed clock,
// settable regional formats and decimal separator, a module path inside a fresh temporary folder,
// and real UDP sockets (so a listener on 127.0.0.1 inside the test sees every datagram).
//
//   vx_test::FakeEnv env;                       // module file: <temp>/VORLIX.dll
//   env.registry_.Set(vx_test::kTestKey, "UDP_Port", "9999");
//   env.clock_.now = {2025, 3, 14, 9, 30, 0};
//   env.regional_.decimal = ',';
//   SomeLogic(env, ...);

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/memory_registry.h"
#include "platform/udp.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_key.h"
#include "tests/support/udp_receiver.h"

namespace vx_test {

// The in-memory registry (keys and value names without regard to case, values that are not
// text), counting reads and opens of a key, and able to refuse writes.
class FakeRegistry : public platform::MemoryRegistry {
 public:
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) override {
    ++opens;
    ++reads;
    return MemoryRegistry::ReadString(key, name);
  }
  std::vector<std::optional<std::string>> ReadStrings(
      const std::string& key, const std::vector<std::string>& names) override {
    ++opens;
    std::vector<std::optional<std::string>> values;
    for (const auto& name : names) {
      ++reads;
      values.push_back(MemoryRegistry::ReadString(key, name));
    }
    return values;
  }
  void WriteString(const std::string& key, const std::string& name,
                   const std::string& value) override {
    if (fail_writes) throw std::runtime_error("registry write refused");
    MemoryRegistry::WriteString(key, name, value);
  }

  // Test helpers (SetNonText, Has, Get and Clear come with the store).
  void Set(const std::string& key, const std::string& name, const std::string& value) {
    MemoryRegistry::WriteString(key, name, value);
  }

  int reads = 0;  // values read
  int opens = 0;  // times a key was opened for reading
  bool fail_writes = false;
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

// What passed through the context's UDP sockets (real ones, whose connect can be made to fail).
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

  // Where a socket that asks for host:port is connected; a derived context may send elsewhere.
  virtual std::pair<std::string, std::uint16_t> PeerFor(const std::string& host,
                                                        std::uint16_t port) {
    return {host, port};
  }

  TempDir dir;  // the module's own folder; removed with the FakeEnv
  FakeRegistry registry_;
  FakeClock clock_;
  FakeRegional regional_;
  std::string module_path;
  std::string module_folder;
  std::string file_version = kTestFileVersion;
  bool connect_fails = false;  // every Connect returns false and sends nothing
  FakeSocketStats sockets;

 private:
  class Socket : public platform::DatagramSocket {
   public:
    explicit Socket(FakeEnv& env) : env_(env), real_(platform::NewUdpSocket()) {}
    ~Socket() override { ++env_.sockets.destroyed; }
    bool Connect(const std::string& host, std::uint16_t port) override {
      const auto [peer_host, peer_port] = env_.PeerFor(host, port);
      if (env_.connect_fails) return false;
      const bool ok = real_->Connect(peer_host, peer_port);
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
  // Every datagram until a quiet time (see UdpReceiver::Drain).
  std::vector<std::string> Drain(int first_ms, int quiet_ms) {
    return receiver_.Drain(first_ms, quiet_ms);
  }

 private:
  vx_test::UdpReceiver receiver_;
};

// A FakeEnv whose every socket, the trace port included, is connected to a socket of
// this process that is never read: for programs that call exports many times (fuzzing,
// benchmarks), so that no datagram of theirs reaches another program on the machine.
class SinkEnv : public FakeEnv {
 public:
  std::pair<std::string, std::uint16_t> PeerFor(const std::string&, std::uint16_t) override {
    return {"127.0.0.1", sink.Port()};
  }
  UdpListener sink;
};

}  // namespace vx_test
