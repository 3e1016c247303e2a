#include "geometry/crc32.h"

std::uint32_t UpdateCrc(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) crc = (crc >> 8) ^ CrcTable[(crc ^ bytes[i]) & 0xFFu];
  return crc;
}

std::uint32_t Crc32(const unsigned char* bytes, std::size_t count) {
  return ~UpdateCrc(0xFFFFFFFFu, bytes, count);
}

std::uint32_t Crc32(std::string_view bytes) {
  return Crc32(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}
