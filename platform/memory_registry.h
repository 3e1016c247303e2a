#pragma once
// Registry values held in memory: the native build's stand-in for the registry, and the tests'
// fake. Keys and value names compare without regard to case, as in the Windows registry; a
// leading backslash of a key path is ignored. A value may exist without being text (as a
// REG_DWORD does on Windows): reading it throws. Not thread-safe: callers that share one store
// lock around it.

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/env.h"

namespace platform {

class MemoryRegistry : public Registry {
 public:
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) override {
    const auto it = values_.find(Id(key, name));
    if (it == values_.end()) return std::nullopt;
    if (!it->second.has_value())
      throw std::runtime_error("registry value " + name + " is not text");
    return it->second;
  }
  void WriteString(const std::string& key, const std::string& name,
                   const std::string& value) override {
    values_[Id(key, name)] = value;
  }
  bool DeleteValue(const std::string& key, const std::string& name) override {
    return values_.erase(Id(key, name)) > 0;
  }

  // A value that exists but is not text.
  void SetNonText(const std::string& key, const std::string& name) {
    values_[Id(key, name)] = std::nullopt;
  }
  bool Has(const std::string& key, const std::string& name) const {
    return values_.count(Id(key, name)) > 0;
  }
  // The value's text; nullopt when it is missing or not text. Never throws.
  std::optional<std::string> Get(const std::string& key, const std::string& name) const {
    const auto it = values_.find(Id(key, name));
    return it == values_.end() ? std::nullopt : it->second;
  }
  void Clear() { values_.clear(); }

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

}  // namespace platform
