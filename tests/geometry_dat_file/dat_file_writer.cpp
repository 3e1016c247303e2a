// Second process of the concurrency test: saves one file many times in a row.
//   dat_file_writer <path> <count>
// Opens a store on <path> and writes the values 1 to <count> in turn to the key "gen" of section
// "S", each write saving the whole file. Exits 0 when every value was saved.
//
// On Windows a file cannot be replaced while another process has it open; the replace itself
// retries for a moment, and should a save still fail, the writer tries the same save again and
// reports how often it had to.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "geometry/dat_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dat_file_writer <path> <count>\n");
    return 2;
  }
  long retries = 0;
  try {
    TDatFile store(argv[1]);
    const long count = std::strtol(argv[2], nullptr, 10);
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
