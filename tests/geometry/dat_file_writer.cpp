// Second process of the concurrency and leftover tests.
//   dat_file_writer <path> <count> [<value bytes>]
// Opens a store on <path> and writes the values 1 to <count> in turn to the key "gen" of section
// "S", each write saving the whole file; with <value bytes>, every save also carries a value of
// that many bytes, so that each save spends a while writing its temporary file. Exits 0 when
// every value was saved.
//   dat_file_writer <path> collide
// First puts files in the way under the temporary names that this process's first saves would
// take (as an earlier process of the same id, killed in the middle of saves, would leave them),
// then saves once. Exits 0 when the save succeeded.
//
// On Windows a file cannot be replaced while another process has it open; the replace itself
// retries for a moment, and should a save still fail, the writer tries the same save again and
// reports how often it had to.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "geometry/dat_file.h"
#include "platform/process.h"

namespace vx_test {
namespace {

int Collide(const char* path) {
  std::string writer = std::to_string(platform::CurrentProcessId());
#ifdef _WIN32
  writer += "-" + std::to_string(GetCurrentThreadId());
#endif
  for (int n = 0; n < 3; ++n) {
    std::ofstream(std::string(path) + "." + writer + "-" + std::to_string(n) + ".tmp") << "left";
  }
  try {
    TDatFile(path).WriteString("S", "gen", "collided");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dat_file_writer: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace vx_test

using namespace vx_test;

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[2], "collide") == 0) return Collide(argv[1]);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: dat_file_writer <path> <count> [<value bytes>]\n");
    return 2;
  }
  long retries = 0;
  try {
    TDatFile store(argv[1]);
    const long count = std::strtol(argv[2], nullptr, 10);
    if (argc == 4)
      store.GetSection("Pad").push_back("big=" +
                                        std::string(std::strtoul(argv[3], nullptr, 10), 'b'));
    for (long i = 1; i <= count; ++i) {
      for (int attempt = 1;; ++attempt) {
        try {
          store.WriteString("S", "gen", std::to_string(i));
          break;
        } catch (const std::system_error&) {
          if (attempt == 1000) throw;
          ++retries;
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dat_file_writer: %s (after %ld retries)\n", e.what(), retries);
    return 1;
  }
  std::printf("dat_file_writer: %ld saves retried\n", retries);
  return 0;
}
