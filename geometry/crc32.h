#pragma once
// CRC-32 of ISO-HDLC (IEEE 802.3, zlib, PNG): reflected polynomial 0xEDB88320, register starting
// at 0xFFFFFFFF, result the complement of the register.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::uint32_t kCrcPolynomial = 0xEDB88320u;

// The 256-entry lookup table: entry i is i run through eight reflected polynomial steps.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ kCrcPolynomial : c >> 1;
    table[i] = c;
  }
  return table;
}

// Built at compile time: there is nothing to fill on first use and nothing to race on.
inline constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// Runs the register over `count` bytes in buffer order; the same as one kCrcTable step per byte,
// register = (register >> 8) ^ kCrcTable[(register ^ byte) & 0xFF]. Where the processor has the
// carry-less multiply (x86 PCLMULQDQ, checked at run time), runs of kCrcFoldingMinimum bytes and
// more are folded 64 bytes at a time; otherwise, and for the rest, UpdateCrcPortable.
std::uint32_t UpdateCrc(std::uint32_t crc, const unsigned char* bytes, std::size_t count);

// The same in plain C++ on every processor: table steps sixteen bytes at a time.
std::uint32_t UpdateCrcPortable(std::uint32_t crc, const unsigned char* bytes, std::size_t count);

// Whether UpdateCrc folds with the carry-less multiply on this processor.
bool CrcUsesCarrylessMultiply();
inline constexpr std::size_t kCrcFoldingMinimum = 64;

// The unsigned 32-bit number stored little-endian at `p`: the words the slicing CRC reads, and
// every integer of the parameter data file, its CRC included.
inline std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The finished CRC-32 of a byte buffer.
std::uint32_t Crc32(const unsigned char* bytes, std::size_t count);
std::uint32_t Crc32(std::string_view bytes);
