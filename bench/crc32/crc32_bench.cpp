// CRC-32 throughput of the parameter data file's checksum against zlib's crc32 on the same
// buffers in the same run: 1 MiB, 280 KiB (a data file of about 10,000 entries) and 4 KiB.
// BM_Crc32 is what the product runs (folding where the processor has the carry-less multiply),
// BM_Crc32Portable the plain table steps it falls back to.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "geometry/crc32.h"

namespace {

std::vector<unsigned char> Buffer(std::size_t n) {
  std::vector<unsigned char> v(n);
  std::uint32_t x = 2024;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 24);
  }
  return v;
}

template <typename F>
void Run(benchmark::State& state, F crc) {
  const std::vector<unsigned char> data = Buffer(static_cast<std::size_t>(state.range(0)));
  const auto expected =
      static_cast<std::uint32_t>(::crc32(0L, data.data(), static_cast<uInt>(data.size())));
  if (crc(data) != expected) {
    state.SkipWithError("differs from zlib's crc32");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(crc(data));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Crc32(benchmark::State& state) {
  state.SetLabel(CrcUsesCarrylessMultiply() ? "folding" : "tables");
  Run(state, [](const std::vector<unsigned char>& d) { return Crc32(d.data(), d.size()); });
}

void BM_Crc32Portable(benchmark::State& state) {
  Run(state, [](const std::vector<unsigned char>& d) {
    return ~UpdateCrcPortable(0xFFFFFFFFu, d.data(), d.size());
  });
}

void BM_ZlibCrc32(benchmark::State& state) {
  Run(state, [](const std::vector<unsigned char>& d) {
    return static_cast<std::uint32_t>(::crc32(0L, d.data(), static_cast<uInt>(d.size())));
  });
}

#define VX_CRC_SIZES ->Arg(1 << 20)->Arg(280 << 10)->Arg(4096)
BENCHMARK(BM_Crc32) VX_CRC_SIZES;
BENCHMARK(BM_ZlibCrc32) VX_CRC_SIZES;
BENCHMARK(BM_Crc32Portable) VX_CRC_SIZES;

}  // namespace
