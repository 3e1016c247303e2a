#include <windows.h>

#include <atomic>
#include <string>
#include <system_error>

#include "platform/fs.h"
#include "platform/win_handle.h"
#include "platform/win_text.h"

namespace platform {
namespace {

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()); }

bool WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

std::atomic<unsigned> g_temp_counter{0};

}  // namespace

char PathSeparator() { return '\\'; }

namespace {

// One try of ReadFileContents; `error` takes the system's code of a failure.
FileRead ReadFileOnce(const std::wstring& wpath, std::string& out, DWORD& error) {
  const OwnedFile f(CreateFileW(wpath.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) {
    error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileRead::Missing
                                                                          : FileRead::Failed;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(f.get(), &size)) {
    error = GetLastError();
    return FileRead::Failed;
  }
  out.clear();
  out.reserve(static_cast<size_t>(size.QuadPart));
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(f.get(), buf, sizeof buf, &got, nullptr)) {
      error = GetLastError();
      return FileRead::Failed;
    }
    if (got == 0) return FileRead::Read;
    out.append(buf, got);
  }
}

}  // namespace

FileRead ReadFileContents(const std::string& path, std::string& out) {
  // Another program (a virus scanner after every write, a backup) may hold the file for a moment
  // without read sharing or with a part locked: such a read is tried again for about a second.
  const std::wstring wpath = Widen(path);
  const ULONGLONG start = GetTickCount64();
  for (DWORD wait = 1;; wait = wait < 32 ? wait * 2 : wait) {
    DWORD error = 0;
    const FileRead result = ReadFileOnce(wpath, out, error);
    if (result != FileRead::Failed ||
        (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) ||
        GetTickCount64() - start >= 1000) {
      return result;
    }
    Sleep(wait);
  }
}

bool FileExists(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  std::string p = path;
  while (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  const auto pos = p.find_last_of("\\/");
  if (pos != std::string::npos && pos > 0 && p[pos - 1] != ':') CreateDirectories(p.substr(0, pos));
  return CreateDirectoryW(Widen(p).c_str(), nullptr) || DirectoryExists(p);
}

bool RemoveFile(const std::string& path) { return DeleteFileW(Widen(path).c_str()) != 0; }

std::vector<std::string> FindFiles(const std::string& folder, const std::string& prefix,
                                   const std::string& suffix) {
  std::vector<std::string> names;
  // The pattern narrows the search; the system also matches it against short (8.3) names, so
  // each name is checked again.
  WIN32_FIND_DATAW found;
  const OwnedFind search(FindFirstFileExW(Widen(folder + prefix + "*" + suffix).c_str(),
                                          FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                          0));
  if (!search) return names;
  const std::wstring wprefix = Widen(prefix), wsuffix = Widen(suffix);
  auto same = [](std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
  };
  do {
    const std::wstring_view name(found.cFileName);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (name.size() < wprefix.size() + wsuffix.size() ||
        !same(name.substr(0, wprefix.size()), wprefix) ||
        !same(name.substr(name.size() - wsuffix.size()), wsuffix)) {
      continue;
    }
    names.push_back(Narrow(name));
  } while (FindNextFileW(search.get(), &found));
  return names;
}

void ReplaceFileAtomically(const std::string& path, std::string_view contents) {
  RemoveLeftoverTempFiles(path);
  // The name is unique within this process; one that exists all the same was left by an earlier
  // process of the same id that is gone, and the next number is taken.
  std::string temp;
  std::wstring wtemp;
  OwnedFile f;
  for (int attempt = 0; !f; ++attempt) {
    temp = path + "." + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetCurrentThreadId()) + "-" +
           std::to_string(g_temp_counter.fetch_add(1)) + ".tmp";
    wtemp = Widen(temp);
    f.Reset(CreateFileW(wtemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr));
    const DWORD create_error = GetLastError();
    if (!f && (create_error != ERROR_FILE_EXISTS || attempt == 99)) {
      throw std::system_error(static_cast<int>(create_error), std::system_category(),
                              "cannot create " + temp);
    }
  }
  DWORD err = 0;
  {
    if (!WriteAll(f.get(), contents) || !FlushFileBuffers(f.get())) err = GetLastError();
    // Closed here, its error kept: the rename needs the file closed.
    if (!CloseHandle(f.Release()) && err == 0) err = GetLastError();
  }
  if (err == 0) {
    // A reader that holds the old file open at this moment makes the replace fail with a sharing
    // error; readers keep files open only for one read, so a short retry gets through.
    const std::wstring wpath = Widen(path);
    for (int attempt = 0;; ++attempt) {
      if (MoveFileExW(wtemp.c_str(), wpath.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        break;
      err = GetLastError();
      if ((err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION) || attempt >= 100) break;
      err = 0;
      Sleep(2);
    }
  }
  if (err != 0) {
    DeleteFileW(wtemp.c_str());
    throw std::system_error(static_cast<int>(err), std::system_category(),
                            "cannot replace " + path);
  }
}

bool AppendToExistingFile(const std::string& path, std::string_view bytes) {
  const OwnedFile f(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  if (SetFilePointer(f.get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    return false;
  }
  return WriteAll(f.get(), bytes);
}

bool CreateFileIfMissing(const std::string& path) {
  const OwnedFile f(CreateFileW(Widen(path).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  return f || FileExists(path);
}

}  // namespace platform
