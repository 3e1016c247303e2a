// What the round-trip test reads beyond tests/e2e/centre/centre_driver, which drives the window:
// a parameter data file read back through TDatFile. One command per run; prints UTF-8
// "key=value".
//
//   roundtrip_driver dat PATH SECTION KEY           prints value=... (or missing=1)
#include <cstdio>
#include <string>

#include "geometry/dat_file.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string cmd = argv[1];
  if (cmd == "dat" && argc > 4) {
    TDatFile store(argv[2]);
    const std::string v = store.ReadString(argv[3], argv[4], "\x01");
    if (v == "\x01") {
      std::printf("missing=1\n");
    } else {
      std::printf("value=%s\n", v.c_str());
    }
    return 0;
  }
  return 2;
}
