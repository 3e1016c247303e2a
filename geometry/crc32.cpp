#include "geometry/crc32.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define VX_CRC_CARRYLESS 1
#include <immintrin.h>
#else
#define VX_CRC_CARRYLESS 0
#endif

namespace {

// Slicing by sixteen: table k advances a byte that lies k further bytes back in the register.
constexpr std::array<std::array<std::uint32_t, 256>, 16> MakeSliceTables() {
  std::array<std::array<std::uint32_t, 256>, 16> t{};
  t[0] = kCrcTable;
  for (int k = 1; k < 16; ++k) {
    for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ kCrcTable[t[k - 1][i] & 0xFFu];
  }
  return t;
}

constexpr auto kSlices = MakeSliceTables();

#if VX_CRC_CARRYLESS

// Folding with carry-less multiplication: the register is kept as four 128-bit lanes over the
// message; each step multiplies a lane by x^(512+64) and x^512 modulo the polynomial (in
// reflected form) and adds the next 64 bytes. At the end the lanes are folded into one, which is
// reduced to 32 bits and then to the register by a Barrett reduction. The constants are the
// powers of x modulo the polynomial, bit-reflected:
//   k1 = x^(4*128+32) mod P, k2 = x^(4*128-32) mod P   (fold by 64 bytes)
//   k3 = x^(128+32) mod P,   k4 = x^(128-32) mod P     (fold by 16 bytes)
//   k5 = x^64 mod P, mu = floor(x^64 / P), P itself.
constexpr long long kK1 = 0x154442bd4, kK2 = 0x1c6e41596;
constexpr long long kK3 = 0x1751997d0, kK4 = 0x0ccaa009e;
constexpr long long kK5 = 0x163cd6124;
constexpr long long kPoly = 0x1db710641, kMu = 0x1f7011641;

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i lane, __m128i k, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The register after `count` bytes, count a multiple of 16 and at least 64.
__attribute__((target("pclmul,sse2"))) std::uint32_t UpdateCrcFolding(std::uint32_t crc,
                                                                      const unsigned char* p,
                                                                      std::size_t count) {
  const __m128i k12 = _mm_set_epi64x(kK2, kK1);
  const __m128i k34 = _mm_set_epi64x(kK4, kK3);
  const __m128i k5 = _mm_set_epi64x(0, kK5);
  const __m128i poly = _mm_set_epi64x(kMu, kPoly);
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);

  __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
  p += 64;
  count -= 64;
  for (; count >= 64; p += 64, count -= 64) {
    x0 = Fold(x0, k12, Load(p));
    x1 = Fold(x1, k12, Load(p + 16));
    x2 = Fold(x2, k12, Load(p + 32));
    x3 = Fold(x3, k12, Load(p + 48));
  }
  x0 = Fold(x0, k34, x1);
  x0 = Fold(x0, k34, x2);
  x0 = Fold(x0, k34, x3);
  for (; count >= 16; p += 16, count -= 16) x0 = Fold(x0, k34, Load(p));

  // 128 bits to 64, then to 32 (each step also appends 32 zero bits).
  x0 = _mm_xor_si128(_mm_srli_si128(x0, 8), _mm_clmulepi64_si128(x0, k34, 0x10));
  x0 = _mm_xor_si128(_mm_srli_si128(x0, 4),
                     _mm_clmulepi64_si128(_mm_and_si128(x0, low32), k5, 0x00));
  // Barrett reduction to the 32-bit register.
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x0, low32), poly, 0x10), low32);
  t = _mm_clmulepi64_si128(t, poly, 0x00);
  x0 = _mm_xor_si128(x0, t);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x0, 4)));
}

#endif

}  // namespace

bool CrcUsesCarrylessMultiply() {
#if VX_CRC_CARRYLESS
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") != 0;
  }();
  return available;
#else
  return false;
#endif
}

std::uint32_t UpdateCrcPortable(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  for (; count >= 16; bytes += 16, count -= 16) {
    const std::uint32_t a = crc ^ Le32(bytes);
    const std::uint32_t b = Le32(bytes + 4);
    const std::uint32_t c = Le32(bytes + 8);
    const std::uint32_t d = Le32(bytes + 12);
    crc = kSlices[15][a & 0xFFu] ^ kSlices[14][(a >> 8) & 0xFFu] ^ kSlices[13][(a >> 16) & 0xFFu] ^
          kSlices[12][a >> 24] ^ kSlices[11][b & 0xFFu] ^ kSlices[10][(b >> 8) & 0xFFu] ^
          kSlices[9][(b >> 16) & 0xFFu] ^ kSlices[8][b >> 24] ^ kSlices[7][c & 0xFFu] ^
          kSlices[6][(c >> 8) & 0xFFu] ^ kSlices[5][(c >> 16) & 0xFFu] ^ kSlices[4][c >> 24] ^
          kSlices[3][d & 0xFFu] ^ kSlices[2][(d >> 8) & 0xFFu] ^ kSlices[1][(d >> 16) & 0xFFu] ^
          kSlices[0][d >> 24];
  }
  for (; count > 0; ++bytes, --count) crc = (crc >> 8) ^ kCrcTable[(crc ^ *bytes) & 0xFFu];
  return crc;
}

std::uint32_t UpdateCrc(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
#if VX_CRC_CARRYLESS
  if (count >= kCrcFoldingMinimum && CrcUsesCarrylessMultiply()) {
    const std::size_t folded = count & ~std::size_t{15};
    crc = UpdateCrcFolding(crc, bytes, folded);
    bytes += folded;
    count -= folded;
  }
#endif
  return UpdateCrcPortable(crc, bytes, count);
}

std::uint32_t Crc32(const unsigned char* bytes, std::size_t count) {
  return ~UpdateCrc(0xFFFFFFFFu, bytes, count);
}

std::uint32_t Crc32(std::string_view bytes) {
  return Crc32(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}
