// Env::Default() assembled from the system facilities, the same on every system.
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/host_text.h"
#include "platform/module.h"
#include "platform/regional.h"
#include "platform/registry.h"
#include "platform/udp.h"

namespace platform {
namespace {

class SystemEnv : public Env {
 public:
  SystemEnv()
      : registry_(NewSystemRegistry()), clock_(NewSystemClock()), regional_(NewSystemRegional()) {}
  Registry& registry() override { return *registry_; }
  Clock& clock() override { return *clock_; }
  Regional& regional() override { return *regional_; }
  std::string ModulePath() override { return OwnModulePath(); }
  std::string FileVersion() override { return OwnFileVersion(); }
  std::unique_ptr<DatagramSocket> NewDatagramSocket() override { return NewUdpSocket(); }

 private:
  std::unique_ptr<Registry> registry_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Regional> regional_;
};

}  // namespace

std::string Env::HostTextToUtf8(std::string_view host_text) { return AnsiToUtf8(host_text); }

std::optional<std::string> Env::Utf8ToHostText(std::string_view utf8) { return Utf8ToAnsi(utf8); }

Env& Env::Default() {
  // Built on first use (not when the module loads) and never destroyed, so no work happens in a
  // DLL's load or unload notification. The facilities hold no OS resources between calls.
  static Env* const env = new SystemEnv();
  return *env;
}

Env* Env::TryDefault() noexcept {
  try {
    return &Default();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace platform
