#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <utility>

#include "platform/registry.h"

namespace platform {
namespace {

// The native build has no registry: one process-wide in-memory store stands in for it. Keys and
// names compare without regard to case, as on Windows.
class MemoryRegistry : public Registry {
 public:
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = values_.find(Id(key, name));
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  void WriteString(const std::string& key, const std::string& name,
                   const std::string& value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[Id(key, name)] = value;
  }
  bool DeleteValue(const std::string& key, const std::string& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.erase(Id(key, name)) > 0;
  }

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
  static std::mutex mutex_;
  static std::map<std::pair<std::string, std::string>, std::string> values_;
};

std::mutex MemoryRegistry::mutex_;
std::map<std::pair<std::string, std::string>, std::string> MemoryRegistry::values_;

}  // namespace

std::unique_ptr<Registry> NewSystemRegistry() { return std::make_unique<MemoryRegistry>(); }

}  // namespace platform
