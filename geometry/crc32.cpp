#include "geometry/crc32.h"

namespace {

// Slicing by eight: table k advances a byte that lies k further bytes back in the register.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeSliceTables() {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  t[0] = CrcTable;
  for (int k = 1; k < 8; ++k) {
    for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ CrcTable[t[k - 1][i] & 0xFFu];
  }
  return t;
}

constexpr auto kSlices = MakeSliceTables();

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::uint32_t UpdateCrc(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  for (; count >= 8; bytes += 8, count -= 8) {
    const std::uint32_t a = crc ^ Le32(bytes);
    const std::uint32_t b = Le32(bytes + 4);
    crc = kSlices[7][a & 0xFFu] ^ kSlices[6][(a >> 8) & 0xFFu] ^ kSlices[5][(a >> 16) & 0xFFu] ^
          kSlices[4][a >> 24] ^ kSlices[3][b & 0xFFu] ^ kSlices[2][(b >> 8) & 0xFFu] ^
          kSlices[1][(b >> 16) & 0xFFu] ^ kSlices[0][b >> 24];
  }
  for (; count > 0; ++bytes, --count) crc = (crc >> 8) ^ CrcTable[(crc ^ *bytes) & 0xFFu];
  return crc;
}

std::uint32_t Crc32(const unsigned char* bytes, std::size_t count) {
  return ~UpdateCrc(0xFFFFFFFFu, bytes, count);
}

std::uint32_t Crc32(std::string_view bytes) {
  return Crc32(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}
