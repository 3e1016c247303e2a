// Arbitrary bytes as a parameter data file: loading must never read outside the image, and
// whatever loads must save and load again to the same store.
//
// The first input byte picks the form: even, the rest is the whole file as found on disk; odd,
// the rest is a plain body that gets a valid header, the scramble and a matching CRC, so that the
// record parser behind the checks is reached too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/crc32.h"
#include "geometry/dat_file.h"

namespace {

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
    const auto found = FindDatImageValue(image, sections[0].name, key);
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
    if (key.find('=') == std::string::npos && (!found || *found != want)) std::abort();
  }
  return 0;
}
