// Arbitrary bytes as a parameter data file: loading must never read outside the image, whatever
// loads must save and load again to the same store, and the one-key read of the file must find
// what the store holds.
//
// The first input byte picks the form: even, the rest is the whole file as found on disk; odd,
// the rest is a plain body that gets a valid header, the scramble and a matching CRC, so that the
// record parser behind the checks is reached too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "geometry/crc32.h"
#include "geometry/dat_file.h"
#include "platform/process.h"

namespace {

// A folder of this process's own for the file of the one-key read, removed at exit.
class FuzzFolder {
 public:
  FuzzFolder()
      : dir_(std::filesystem::temp_directory_path() /
             ("vx-dat-file-fuzz-" + std::to_string(platform::CurrentProcessId()))) {
    std::filesystem::create_directories(dir_);
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string File() const { return (dir_ / "vorlix_15.dat").string(); }

 private:
  std::filesystem::path dir_;
};

const std::string& FuzzFile() {
  static const FuzzFolder folder;
  static const std::string file = folder.File();
  return file;
}

std::string Framed(const char* body, std::size_t size) {
  std::string image("VLDF\x01\x00\x00\x00", 8);
  image.append(body, size);
  ScrambleBuffer(reinterpret_cast<unsigned char*>(image.data()) + 8, size);
  const std::uint32_t crc = Crc32(image);
  for (int i = 0; i < 4; ++i) image.push_back(static_cast<char>(crc >> (8 * i)));
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* rest = reinterpret_cast<const char*>(data + 1);
  const std::string image = (data[0] & 1) ? Framed(rest, size - 1) : std::string(rest, size - 1);

  std::vector<TDatSection> sections;
  if (!DecodeDatImage(image, sections)) {
    if (!sections.empty()) std::abort();
    return 0;
  }
  std::vector<TDatSection> again;
  if (!DecodeDatImage(EncodeDatImage(sections), again) || again.size() != sections.size()) {
    std::abort();
  }
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (again[i].name != sections[i].name || again[i].lines != sections[i].lines) std::abort();
  }
  // The one-key read walks the same image and finds what the store holds, or nothing.
  if (!sections.empty() && !sections[0].lines.empty()) {
    const std::string& line = sections[0].lines[0];
    const std::string key = line.substr(0, line.find('='));
    std::ofstream(FuzzFile(), std::ios::binary | std::ios::trunc) << image;
    const std::string found = ReadDatFileValue(FuzzFile(), sections[0].name, key, "<none>");
    std::string want;
    for (const auto& s : sections) {
      if (SameText(s.name, sections[0].name)) {
        for (const auto& l : s.lines) {
          if (SameText(std::string_view(l).substr(0, l.find('=')), key)) {
            want = l.find('=') == std::string::npos ? std::string() : l.substr(l.find('=') + 1);
            break;
          }
        }
        break;
      }
    }
    if (key.find('=') == std::string::npos && found != want) std::abort();
  }
  return 0;
}
