#pragma once
// INI files as the control centre keeps them: "[section]" header lines and key=value lines,
// sections and keys matched without regard to ASCII case, order kept. Every change rewrites the
// whole file at once: the new text is built in memory and replaces the old file atomically, so a
// reader (the library, in another process) sees either the old file or the new one.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// The value of `key` in `section` of an INI file's text, exactly as IniFile (SimpleIni) reads it,
// found in one pass without building the file in memory: names compare without regard to ASCII
// case, blanks around names and values are dropped, comment lines and lines without "=" are
// skipped, the last of several entries of one key counts, a leading UTF-8 BOM is dropped and a NUL
// ends the text; a `section` or `key` holding a NUL matches nothing. A "[" line without "]" puts
// the entries after it into no section that can be asked for. nullopt when the section or key is
// missing.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key);

// FindIniValue on the file at `path`; `fallback` when the file, section or key is missing. Reads
// the same value as IniFile(path).ReadString(section, key, fallback).
std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view fallback = {});

class IniFile {
 public:
  // Loads the file when it exists; a missing or unreadable file reads as empty. A file that
  // exists but could not be read is never saved over: every write then throws.
  explicit IniFile(std::string path);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const std::string& Path() const { return path_; }

  // The value of a key; `fallback` when the section or the key is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;

  // Sets the value (adding the section and key when missing) and rewrites the file.
  // Throws std::invalid_argument for a section, key or value that would change the file's
  // structure (see IsSafeKey, common::IsStorableValue) and std::system_error when the file cannot
  // be written; the file is unchanged then, and this object too when its file could not be read.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Removes the key and rewrites the file when it was there; a missing section or key is no error.
  // Throws as WriteString does when the file could not be read.
  void DeleteKey(std::string_view section, std::string_view key);

  // Throws std::system_error (std::errc::io_error) naming the file when it exists but could not
  // be read, so a change of several files can be refused before any of them is written.
  void RequireSaveable() const;

  // A section or key name that reads back as itself: no line break, NUL, "=" or "]", no leading
  // "[", ";" or "#" (a header or comment line), no leading or trailing blanks.
  static bool IsSafeKey(std::string_view key);

 private:
  void Save();

  std::string path_;
  bool unreadable_ = false;  // the file exists but could not be read
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace common
