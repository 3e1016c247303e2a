// Second process of the concurrency test: saves one file many times in a row.
//   dat_file_writer <path> <count>
// Opens a store on <path> and writes the values 1 to <count> in turn to the key "gen" of section
// "S", each write saving the whole file. Exits 0 when every save succeeded.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "geometry/dat_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dat_file_writer <path> <count>\n");
    return 2;
  }
  try {
    TDatFile store(argv[1]);
    const long count = std::strtol(argv[2], nullptr, 10);
    for (long i = 1; i <= count; ++i) store.WriteString("S", "gen", std::to_string(i));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dat_file_writer: %s\n", e.what());
    return 1;
  }
  return 0;
}
