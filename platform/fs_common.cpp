#include <cstdint>
#include <exception>

#include "platform/fs.h"
#include "platform/process.h"

namespace platform {
namespace {

constexpr char kTempSuffix[] = ".tmp";

// The writer's process id in the middle part of a temporary name ("<pid>-<n>" or
// "<pid>-<thread>-<n>"); 0 for anything else.
std::uint32_t WriterOfTempName(std::string_view middle) {
  std::uint64_t pid = 0;
  std::size_t i = 0;
  for (; i < middle.size() && middle[i] >= '0' && middle[i] <= '9'; ++i) {
    pid = pid * 10 + static_cast<unsigned>(middle[i] - '0');
    if (pid > 0xFFFFFFFFu) return 0;
  }
  if (i == 0 || i == middle.size()) return 0;
  int groups = 0;
  while (i < middle.size()) {
    if (middle[i] != '-' || ++groups > 2) return 0;
    const std::size_t start = ++i;
    while (i < middle.size() && middle[i] >= '0' && middle[i] <= '9') ++i;
    if (i == start) return 0;
  }
  return static_cast<std::uint32_t>(pid);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out) {
  return ReadFileContents(path, out) == FileRead::Read;
}

std::string FolderOf(const std::string& path) {
  const auto pos = path.find_last_of("\\/");
  return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

void RemoveLeftoverTempFiles(const std::string& path) {
  try {
    const std::string folder = FolderOf(path);
    const std::string prefix = path.substr(folder.size()) + ".";
    if (prefix.size() < 2) return;
    const std::uint32_t self = CurrentProcessId();
    for (const std::string& name : FindFiles(folder, prefix, kTempSuffix)) {
      if (name.size() <= prefix.size() + (sizeof kTempSuffix - 1)) continue;
      const std::size_t middle_size = name.size() - prefix.size() - (sizeof kTempSuffix - 1);
      const std::uint32_t writer =
          WriterOfTempName(std::string_view(name).substr(prefix.size(), middle_size));
      // This process's own temporary files belong to saves that are running on other threads.
      if (writer == 0 || writer == self || !ProcessHasEnded(writer)) continue;
      RemoveFile(folder + name);
    }
  } catch (const std::exception&) {
    // Out of memory while listing: the leftovers wait for the next save.
  }
}

}  // namespace platform
