// One call of TWLIST_15new with 61440 bars, split into its fixed part (registry, log-file check,
// two sockets, one datagram) and the marker scan, and the fixed part's system calls made bare.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/time_text.h"
#include "formula_library/frame.h"
#include "formula_library/list_exports.h"
#include "platform/fs.h"
#include "tests/support/fake_env.h"
#include "tests/support/request_builder.h"

#if defined(_WIN32)
#include <windows.h>
#include <winsock2.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "tests/support/bare_datagram.h"

namespace {

constexpr std::int32_t kBars = 61440;

// Spiral numbers as the host's formulas deliver them: whole numbers across the marked range.
std::vector<float> SpiralValues() {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> dist(170, 10000000);
  std::vector<float> v(kBars);
  for (auto& x : v) x = static_cast<float>(dist(rng));
  return v;
}

// A running centre whose ports are listeners that nobody reads (as in production, where the
// datagram is queued for the centre).
struct Setup {
  Setup() : status(), ident() {
    env.registry_.Set(vx_test::kTestKey, "UDP_Port", status.PortText());
    env.registry_.Set(vx_test::kTestKey, "Pr_ID_Port", ident.PortText());
    env.registry_.Set(vx_test::kTestKey, "RunID", "1741940000");
    env.registry_.Set(vx_test::kTestKey, "ServiceStatus",
                      std::to_string(common::WallClockSeconds(env.clock_.now)));
  }
  void Drain() {
    ident.Drain(0, 0);
    status.Drain(0, 0);
  }
  // Empties the listeners every 256 iterations, outside the timing.
  void DrainNowAndThen(benchmark::State& state) {
    if (++calls % 256 == 0) {
      state.PauseTiming();
      Drain();
      state.ResumeTiming();
    }
  }
  int calls = 0;
  vx_test::FakeEnv env;
  vx_test::UdpListener status;
  vx_test::UdpListener ident;
};

// Calls TWLIST_15new over and over with `bars` bars of spiral numbers.
void CallTwList15New(benchmark::State& state, std::int32_t bars) {
  Setup s;
  vx_test::RequestBuilder rb(bars);
  if (bars > 0) {
    const auto values = SpiralValues();
    std::copy(values.begin(), values.begin() + bars, rb.param1().begin());
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorlix::TwList15New(s.env, rb.get()));
    s.DrainNowAndThen(state);
  }
}

void BM_TwList15New_Call(benchmark::State& state) {
  CallTwList15New(state, kBars);
  state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_TwList15New_Call)->Unit(benchmark::kMicrosecond);

void BM_TwList15New_FixedPart(benchmark::State& state) {
  CallTwList15New(state, 0);  // no bars: everything but the clearing and the scan
}
BENCHMARK(BM_TwList15New_FixedPart)->Unit(benchmark::kMicrosecond);

// The fixed part's system calls made bare: the same registry lookups, the log-file open, two
// sockets created, set up and closed, one datagram sent.
void BM_FixedPart_BareSystemCalls(benchmark::State& state) {
  Setup s;
  const std::string log = s.env.Folder() + "error_log.txt";
  const std::string payload = "1741940000:VorlixDLL:Pr_ID=600000.SH_6\r\n";
  const sockaddr_in peer = vx_test::LoopbackPeer(s.ident.Port());
#if defined(_WIN32)
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);  // held once here; the library takes a reference per socket
#endif
  for (auto _ : state) {
    for (const char* name : {"UDP_Port", "Pr_ID_Port", "RunID", "ServiceStatus"}) {
      benchmark::DoNotOptimize(s.env.registry_.ReadString(vx_test::kTestKey, name));
    }
#if defined(_WIN32)
    HANDLE f = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(f);
#else
    const int f = ::open(log.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ::close(f);
#endif
    vx_test::TwoSocketsOneDatagram(peer, payload);
    s.DrainNowAndThen(state);
  }
#if defined(_WIN32)
  WSACleanup();
#endif
}
BENCHMARK(BM_FixedPart_BareSystemCalls)->Unit(benchmark::kMicrosecond);

void BM_MarkerScan(benchmark::State& state) {
  const auto values = SpiralValues();
  std::vector<float> results(kBars, 0.0f);
  for (auto _ : state) {
    vorlix::MarkerScan(values.data(), results.data(), kBars);
    benchmark::DoNotOptimize(results.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(BM_MarkerScan)->Unit(benchmark::kMicrosecond);

}  // namespace
