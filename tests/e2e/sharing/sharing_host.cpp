// The test host of the sharing end-to-end test: stores zero points through the real VORLIX.dll
// (loaded by name from its folder, setZeroP looked up by name), holds the data file open without
// sharing as another program does, and counts what the file holds.
//
//   sharing_host <DLL folder> set <first> <count>
//       setZeroP for the codes 6<first>.SH ... in turn; prints "ones=<n> failures=<m>" (the calls
//       that answered 1 and -1) and "stored=<codes answered 1, comma-separated>".
//   sharing_host <DLL folder> count <first> <count>
//       prints "present=<n>", the codes of that range the data file holds, and "entries=<n>".
//   sharing_host <DLL folder> lock <hold ms> <free ms> <stop file>
//       opens the data file without sharing for <hold ms>, closes it for <free ms>, again and
//       again until <stop file> exists; prints "locked" once it first held the file.
//   sharing_host <DLL folder> hold <stop file>
//       holds the data file open without sharing until <stop file> exists; prints "locked" once
//       it holds it.
//   sharing_host <DLL folder> share <stop file>
//       holds the data file open as a program does that lets others read and write it but not
//       replace it, until <stop file> exists; prints "locked" once it holds it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/dat_file.h"
#include "platform/fs.h"
#include "platform/win_text.h"
#include "tests/support/vorlix_dll.h"

namespace {

std::string CodeOf(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "6%05d.SH", n);
  return text;
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(platform::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Opens the file for reading and writing, shared with nobody; waits for another holder.
HANDLE OpenUnshared(const std::string& path) {
  for (;;) {
    const HANDLE h = CreateFileW(platform::Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) {
      std::printf("cannot open %s (error %lu)\n", path.c_str(), error);
      std::exit(2);
    }
    Sleep(0);
  }
}

void SayLocked() {
  std::printf("locked\n");
  std::fflush(stdout);
}

int Set(const vx_test::VorlixDll& dll, int first, int count) {
  const vx_test::Export set_zero_p = dll.ByName("setZeroP");
  if (set_zero_p == nullptr) {
    std::printf("no export setZeroP\n");
    return 2;
  }
  int ones = 0, failures = 0;
  std::string stored;
  for (int n = first; n < first + count; ++n) {
    vx_test::HostRecord r(3, CodeOf(n).c_str());
    r.param1()[0] = 250314;
    r.param2()[0] = 930;
    const int result = set_zero_p(r.get());
    if (result == 1) {
      ++ones;
      stored += (stored.empty() ? "" : ",") + std::to_string(n);
    } else if (result == -1) {
      ++failures;
    } else {
      std::printf("setZeroP %s answered %d\n", CodeOf(n).c_str(), result);
      return 2;
    }
  }
  std::printf("ones=%d failures=%d\nstored=%s\n", ones, failures, stored.c_str());
  return 0;
}

int Count(const std::string& file, int first, int count) {
  const TDatFile store(file);
  int present = 0;
  for (int n = first; n < first + count; ++n) {
    if (!store.ReadString("BaseAngleTime", CodeOf(n), "").empty()) ++present;
  }
  std::string image;
  std::vector<TDatSection> sections;
  std::size_t entries = 0;
  if (platform::ReadWholeFile(file, image) && DecodeDatImage(image, sections)) {
    for (const auto& s : sections) entries += s.lines.size();
  }
  std::printf("present=%d\nentries=%zu\n", present, entries);
  return 0;
}

int Lock(const std::string& file, int hold_ms, int free_ms, const std::string& stop) {
  bool said = false;
  while (!Exists(stop)) {
    const HANDLE h = OpenUnshared(file);
    if (!said) SayLocked();
    said = true;
    Sleep(static_cast<DWORD>(hold_ms));
    CloseHandle(h);
    Sleep(static_cast<DWORD>(free_ms));
  }
  return 0;
}

int Hold(const std::string& file, const std::string& stop) {
  const HANDLE h = OpenUnshared(file);
  SayLocked();
  while (!Exists(stop)) Sleep(5);
  CloseHandle(h);
  return 0;
}

int Share(const std::string& file, const std::string& stop) {
  const HANDLE h = CreateFileW(platform::Widen(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::printf("cannot open %s (error %lu)\n", file.c_str(), GetLastError());
    return 2;
  }
  SayLocked();
  while (!Exists(stop)) Sleep(5);
  CloseHandle(h);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::printf("usage: sharing_host <DLL folder> set|count|lock|hold|share ...\n");
    return 2;
  }
  vx_test::VorlixDll dll;
  if (!dll.Load(argv[1])) return 2;
  const std::string file = dll.folder + "vorlixDB\\vorlix_15.dat";
  const std::string command = argv[2];
  if (command == "set" && argc == 5) return Set(dll, std::atoi(argv[3]), std::atoi(argv[4]));
  if (command == "count" && argc == 5) return Count(file, std::atoi(argv[3]), std::atoi(argv[4]));
  if (command == "lock" && argc == 6) {
    return Lock(file, std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
  }
  if (command == "hold" && argc == 4) return Hold(file, argv[3]);
  if (command == "share" && argc == 4) return Share(file, argv[3]);
  std::printf("unknown command or arguments\n");
  return 2;
}
