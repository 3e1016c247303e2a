// The CRC-32: its check value and table, and all its paths (the folding with the carry-less
// multiply where the processor has it, the portable table steps everywhere) against one table
// step per byte.
#include "geometry/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vx_test {
namespace {

// register = (register >> 8) ^ kCrcTable[(register ^ byte) & 0xFF], one byte at a time.
std::uint32_t Bytewise(std::uint32_t reg, const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) reg = (reg >> 8) ^ kCrcTable[(reg ^ p[i]) & 0xFFu];
  return reg;
}

std::vector<unsigned char> Noise(std::size_t n, std::uint32_t seed) {
  std::vector<unsigned char> v(n);
  for (auto& b : v) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<unsigned char>(seed >> 24);
  }
  return v;
}

TEST(Crc32Paths, ReportWhichRunsHere) {
  RecordProperty("carryless_multiply", CrcUsesCarrylessMultiply() ? "yes" : "no");
  EXPECT_EQ(Crc32(std::string_view("123456789")), 0xCBF43926u);
}

// Every length from 0 to past several 64-byte blocks, at each of 16 alignments, from the
// standard start and from other registers: the folding takes over at 64 bytes and leaves the
// last 0 to 15 bytes to the table steps.
TEST(Crc32Paths, EveryLengthAndAlignmentMatchesTheBytewiseSteps) {
  const std::vector<unsigned char> data = Noise(16 + 600, 7);
  for (std::uint32_t start_reg : {0xFFFFFFFFu, 0u, 0x12345678u}) {
    for (std::size_t start = 0; start < 16; ++start) {
      const unsigned char* p = data.data() + start;
      std::uint32_t expected = start_reg;
      for (std::size_t len = 0; len <= 600; ++len) {
        if (len > 0) expected = Bytewise(expected, p + len - 1, 1);
        ASSERT_EQ(UpdateCrc(start_reg, p, len), expected)
            << std::hex << start_reg << std::dec << " at " << start << "+" << len;
        ASSERT_EQ(UpdateCrcPortable(start_reg, p, len), expected)
            << std::hex << start_reg << std::dec << " at " << start << "+" << len;
      }
    }
  }
}

// Long buffers of noise, of zeros and of ones, whole and in pieces that split the 64-byte
// blocks anywhere.
TEST(Crc32Paths, LongBuffersWholeAndInPieces) {
  std::vector<std::vector<unsigned char>> buffers = {Noise(1 << 20, 99),
                                                     std::vector<unsigned char>(286720, 0x00),
                                                     std::vector<unsigned char>(100003, 0xFF)};
  for (const auto& buf : buffers) {
    SCOPED_TRACE(buf.size());
    const std::uint32_t expected = ~Bytewise(0xFFFFFFFFu, buf.data(), buf.size());
    EXPECT_EQ(Crc32(buf.data(), buf.size()), expected);
    EXPECT_EQ(~UpdateCrcPortable(0xFFFFFFFFu, buf.data(), buf.size()), expected);
    std::uint32_t reg = 0xFFFFFFFFu;
    std::size_t done = 0;
    for (std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                              std::size_t{4096}, std::size_t{12345}}) {
      reg = UpdateCrc(reg, buf.data() + done, piece);
      done += piece;
    }
    reg = UpdateCrc(reg, buf.data() + done, buf.size() - done);
    EXPECT_EQ(~reg, expected);
  }
}

TEST(Crc32Test, StandardCheckValueAndTable) {
  EXPECT_EQ(Crc32(std::string_view("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc32(std::string_view()), 0u);
  EXPECT_EQ(kCrcTable[1], 0x77073096u);
  EXPECT_EQ(kCrcTable[255], 0x2D02EF8Du);
  // The register runs on across pieces.
  const std::string text(10000, 'x');
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::uint32_t reg = 0xFFFFFFFFu;
  reg = UpdateCrc(reg, p, 4096);
  reg = UpdateCrc(reg, p + 4096, text.size() - 4096);
  EXPECT_EQ(~reg, Crc32(text));
}

// The eight-byte steps agree with one table step per byte, at every length and alignment.
TEST(Crc32Test, MatchesBytewiseDefinition) {
  std::string data;
  std::uint32_t x = 12345;
  for (int i = 0; i < 300; ++i) {
    x = x * 1103515245u + 12345u;
    data.push_back(static_cast<char>(x >> 24));
  }
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  for (std::size_t start = 0; start < 9; ++start) {
    for (std::size_t len = 0; start + len <= data.size(); len += 7) {
      std::uint32_t reg = 0xFFFFFFFFu;
      for (std::size_t i = start; i < start + len; ++i)
        reg = (reg >> 8) ^ kCrcTable[(reg ^ p[i]) & 0xFF];
      ASSERT_EQ(Crc32(p + start, len), ~reg) << start << "+" << len;
    }
  }
}

}  // namespace
}  // namespace vx_test
