#pragma once
// The rule of a store that loads its file once and saves it whole (IniFile, TDatFile) for a file
// it could not read: a missing file loads as empty and the first save creates it; a file that
// exists but could not be read (its read failed or threw) loads as empty and is never saved over,
// so that what could not be read is never lost.

#include <string>
#include <string_view>
#include <system_error>

#include "platform/fs.h"

namespace common {

// Reads the store's file at `path` and hands its bytes to `load(std::string& bytes)`, which fills
// the store (it may take the bytes over) and answers whether the store may save over that file.
// Returns whether the store may save: true for a missing file (`load` is not called); false for a
// file that could not be read, or whose read or load threw: the caller then empties the store.
template <typename Load>
bool LoadStoreFile(const std::string& path, Load&& load) noexcept {
  try {
    std::string bytes;
    switch (platform::ReadFileContents(path, bytes)) {
      case platform::FileRead::Missing:
        return true;
      case platform::FileRead::Failed:
        return false;
      case platform::FileRead::Read:
        return load(bytes);
    }
  } catch (...) {
  }
  return false;
}

// The refusal of every save of a store whose file could not be read: std::system_error
// (std::errc::io_error) naming the kind of file and its path.
[[noreturn]] inline void RefuseSaveOverUnreadFile(std::string_view kind, const std::string& path) {
  throw std::system_error(
      std::make_error_code(std::errc::io_error),
      std::string(kind) + " " + path + " could not be read and is not saved over");
}

}  // namespace common
