#include "common/ini_file.h"

#include <SimpleIni.h>

#include <stdexcept>
#include <utility>

#include "platform/fs.h"

namespace vx {

struct IniFile::Impl {
  CSimpleIniA ini{/*unicode=*/false, /*multi_key=*/false, /*multi_line=*/false};
};

IniFile::IniFile(std::string path) : path_(std::move(path)), impl_(std::make_unique<Impl>()) {
  impl_->ini.SetSpaces(false);
  std::string text;
  if (platform::ReadWholeFile(path_, text)) impl_->ini.LoadData(text);
}

IniFile::~IniFile() = default;

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  const std::string s(section), k(key);
  const char* v = impl_->ini.GetValue(s.c_str(), k.c_str(), nullptr);
  return v ? std::string(v) : std::string(fallback);
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  const std::string s(section), k(key);
  return impl_->ini.GetValue(s.c_str(), k.c_str(), nullptr) != nullptr;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (!IsSafeKey(section) || !IsSafeKey(key) || !IsSafeValue(value)) {
    throw std::invalid_argument("INI section, key or value would change the file's lines");
  }
  const std::string s(section), k(key), v(value);
  if (impl_->ini.SetValue(s.c_str(), k.c_str(), v.c_str()) < 0) {
    throw std::runtime_error("INI value could not be set");
  }
  Save();
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  const std::string s(section), k(key);
  if (impl_->ini.Delete(s.c_str(), k.c_str(), false)) Save();
}

bool IniFile::IsSafeKey(std::string_view key) {
  if (!IsSafeValue(key)) return false;
  if (key.find_first_of("=]") != std::string_view::npos) return false;
  if (key.empty()) return true;
  if (key.front() == '[' || key.front() == ';' || key.front() == '#') return false;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  return !blank(key.front()) && !blank(key.back());
}

bool IniFile::IsSafeValue(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

void IniFile::Save() {
  std::string text;
  if (impl_->ini.Save(text, false) < 0) throw std::runtime_error("INI text could not be built");
  platform::ReplaceFileAtomically(path_, text);
}

}  // namespace vx
