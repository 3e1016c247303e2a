/*
 * Keeps an INI file as a SimpleIni document loaded once at construction, and also answers one-off
 * reads without building that document. IniFile loads through LoadStoreFile, which marks a file
 * that exists but could not be loaded as unreadable. Every write or delete first checks
 * RequireSaveable, then changes the in-memory document and rewrites the whole file through Save.
 * FindIniValue scans the raw text in one pass by the same rules as the loaded document, and
 * ReadIniValue applies it to a file's bytes, with a fallback.
 */
#include "common/ini_file.h"

#include <SimpleIni.h>

#include <stdexcept>
#include <system_error>
#include <utility>

#include "common/contract.h"
#include "common/same_text.h"
#include "common/store_file.h"
#include "platform/fs.h"

namespace common {

struct IniFile::Impl {
  // Single-key mode: SetValue on an existing key replaces its value instead of adding a second
  // line for it.
  CSimpleIniA ini{/*unicode=*/false, /*multi_key=*/false, /*multi_line=*/false};
};

IniFile::IniFile(std::string path) : path_(std::move(path)), impl_(std::make_unique<Impl>()) {
  // With spaces off, saved lines read "key=value", with no blanks around "=".
  impl_->ini.SetSpaces(false);
  // One read answers both whether the file exists and what it holds.
  unreadable_ = !LoadStoreFile(path_, [this](const std::string& text) {
    return impl_->ini.LoadData(text) >= 0;  // text it cannot load counts as unreadable
  });
  // Drops whatever a partial load left behind, so an unreadable file reads as empty.
  if (unreadable_) impl_->ini.Reset();
}

IniFile::~IniFile() = default;

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  const std::string s(section), k(key);
  // A nullptr default tells a missing key apart from an empty value, so only a missing key gives
  // the fallback.
  const char* v = impl_->ini.GetValue(s.c_str(), k.c_str(), nullptr);
  return v ? std::string(v) : std::string(fallback);
}

void IniFile::RequireSaveable() const {
  if (unreadable_) RefuseSaveOverUnreadFile("INI file", path_);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  RequireSaveable();
  // The checks come after RequireSaveable and before SetValue, so a refused name or value leaves
  // both the document and the file unchanged.
  if (!IsSafeKey(section) || !IsSafeKey(key) || !IsStorableValue(value)) {
    throw std::invalid_argument("INI section, key or value would change the file's lines");
  }
  const std::string s(section), k(key), v(value);
  if (impl_->ini.SetValue(s.c_str(), k.c_str(), v.c_str()) < 0) {
    throw std::runtime_error("INI value could not be set");
  }
  Save();
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  RequireSaveable();
  const std::string s(section), k(key);
  // Delete answers false when the section or key was absent; the file is then not rewritten.
  if (impl_->ini.Delete(s.c_str(), k.c_str(), false)) Save();
}

bool IniFile::IsSafeKey(std::string_view key) {
  if (!IsStorableValue(key)) return false;
  // On reload, "=" would split the key from its value, and "]" would end a header early.
  if (key.find_first_of("=]") != std::string_view::npos) return false;
  // An empty name passes: the empty section is the part of the file before the first header.
  if (key.empty()) return true;
  if (key.front() == '[' || key.front() == ';' || key.front() == '#') return false;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // Blanks at either end are dropped when the file is read back, so the name would not come back
  // as itself.
  return !blank(key.front()) && !blank(key.back());
}

void IniFile::Save() {
  RequireSaveable();
  std::string text;
  // The false argument writes no UTF-8 BOM at the start of the text.
  if (impl_->ini.Save(text, false) < 0) throw std::runtime_error("INI text could not be built");
  platform::ReplaceFileAtomically(path_, text);
}

namespace {

bool IniSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IniNewLine(char c) { return c == '\r' || c == '\n'; }

std::string_view TrimIniTail(std::string_view s) {
  while (!s.empty() && IniSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key) {
  text = text.substr(0, text.find('\0'));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t n = text.size();
  std::size_t p = 0;
  bool in_section = section.empty();  // entries before the first header lie in section ""
  std::optional<std::string_view> found;
  auto to_line_end = [&] {
    while (p < n && !IniNewLine(text[p])) ++p;
  };
  while (p < n) {
    while (p < n && IniSpace(text[p])) ++p;
    if (p >= n) break;
    const char c = text[p];
    if (c == ';' || c == '#') {
      to_line_end();
      continue;
    }
    if (c == '[') {
      ++p;
      while (p < n && IniSpace(text[p])) ++p;
      const std::size_t begin = p;
      while (p < n && text[p] != ']' && !IniNewLine(text[p])) ++p;
      if (p >= n || text[p] != ']') {
        // Not a header. The INI reader still leaves its current section pointing at this text,
        // which runs over the line end, so no section name without a line break matches.
        in_section = false;
        continue;
      }
      // The name is trimmed at both ends: leading blanks were skipped above and trailing ones go
      // here, so "[ Main ]" matches the section "main".
      in_section = SameText(TrimIniTail(text.substr(begin, p - begin)), section);
      to_line_end();
      continue;
    }
    const std::size_t begin = p;
    while (p < n && text[p] != '=' && !IniNewLine(text[p])) ++p;
    // The scan stopped at this line's break, and the outer loop then skips that break as a blank.
    if (p >= n || text[p] != '=') continue;  // no value: skipped
    if (p == begin) {                        // an empty key: skipped
      to_line_end();
      continue;
    }
    // The outer loop already skipped the leading blanks, so only the tail needs trimming: "  Port
    // = 80" gives the name "Port".
    const std::string_view name = TrimIniTail(text.substr(begin, p - begin));
    ++p;
    while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
    const std::size_t value_begin = p;
    to_line_end();
    // A later match overwrites found, and the scan runs to the end, so the last entry of the key
    // in the section wins.
    if (in_section && SameText(name, key)) {
      found = TrimIniTail(text.substr(value_begin, p - value_begin));
    }
  }
  if (!found) return std::nullopt;
  return std::string(*found);
}

std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view fallback) {
  std::string text;
  // A file that cannot be read gives the fallback, just as a missing file does.
  if (platform::ReadWholeFile(path, text)) {
    if (auto v = FindIniValue(text, section, key)) return std::move(*v);
  }
  return std::string(fallback);
}

}  // namespace common
