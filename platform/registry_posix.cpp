#include <mutex>

#include "platform/memory_registry.h"
#include "platform/registry.h"

namespace platform {
namespace {

// The native build has no registry: one process-wide in-memory store stands in for it, shared by
// every Registry object and locked around each access.
class ProcessRegistry : public Registry {
 public:
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return store_.ReadString(key, name);
  }
  std::vector<std::optional<std::string>> ReadStrings(
      const std::string& key, const std::vector<std::string>& names) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return store_.ReadStrings(key, names);
  }
  void WriteString(const std::string& key, const std::string& name,
                   const std::string& value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    store_.WriteString(key, name, value);
  }
  bool DeleteValue(const std::string& key, const std::string& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return store_.DeleteValue(key, name);
  }

 private:
  static std::mutex mutex_;
  static MemoryRegistry store_;
};

std::mutex ProcessRegistry::mutex_;
MemoryRegistry ProcessRegistry::store_;

}  // namespace

std::unique_ptr<Registry> NewSystemRegistry() { return std::make_unique<ProcessRegistry>(); }

}  // namespace platform
