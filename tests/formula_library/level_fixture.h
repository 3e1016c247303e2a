#pragma once
// A price-level call's surroundings: a fake system with the product's registry key pointing
// UDP_Port at a listener inside the test, INI files in the data folder, and a record whose bars
// carry given closes.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "tests/support/fake_env.h"
#include "tests/support/request_builder.h"

namespace vx_test {

inline constexpr const char* kLevelRunId = "1741940000";

class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.registry_.Set(kTestKey, "UDP_Port", status.PortText());
    env.registry_.Set(kTestKey, "RunID", kLevelRunId);
  }

  // Writes <data folder>/<file> with one key in one section (CR LF lines, as on Windows).
  void WriteIni(const std::string& file, const std::string& section, const std::string& key,
                const std::string& value) {
    const std::string folder = env.Folder() + "vorlixDB";
    platform::CreateDirectories(folder);
    platform::ReplaceFileAtomically(folder + platform::PathSeparator() + file,
                                    "[" + section + "]\r\n" + key + "=" + value + "\r\n");
  }

  // A record of n bars; closes fill the last bars (last element last), every other close 0.
  void Bars(std::int32_t n, const std::vector<float>& closes = {}) {
    rb.SetBarCount(n);
    auto* bars = const_cast<vorlix::TBar*>(rb.req().Bars);
    for (std::int32_t i = 0; i < n; ++i) bars[i].Close = 0.0f;
    const std::int32_t first = n - static_cast<std::int32_t>(closes.size());
    for (std::size_t j = 0; j < closes.size(); ++j) {
      if (first + static_cast<std::int32_t>(j) >= 0) bars[first + j].Close = closes[j];
    }
  }

  // Every datagram that arrives within a short wait, in order.
  std::vector<std::string> Datagrams() { return status.Drain(500, 100); }

  std::string Log() { return ReadFile(env.Folder() + "error_log.txt"); }

  FakeEnv env;
  UdpListener status;
  RequestBuilder rb{20};
};

}  // namespace vx_test
