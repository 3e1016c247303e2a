#include "platform/registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory_registry.h"

namespace vx_test {
namespace {

using Values = std::vector<std::optional<std::string>>;

// The system's registry (the real one on Windows) and the in-memory one read several values of a
// key alike: in the order asked, missing ones empty, names without regard to case.
TEST(Registry, ReadStringsGivesEachValueAsReadStringDoes) {
  const std::string key =
      "\\SOFTWARE\\VxPlatformTest\\" +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  const std::vector<std::string> names = {"UDP_Port", "Missing", "runid", "Empty"};
  std::unique_ptr<platform::Registry> stores[] = {platform::NewSystemRegistry(),
                                                  std::make_unique<platform::MemoryRegistry>()};
  for (auto& reg : stores) {
    EXPECT_EQ(reg->ReadStrings(key, names), Values(4)) << "a missing key reads as all empty";
    reg->WriteString(key, "UDP_Port", "8180");
    reg->WriteString(key, "RunID", "1741940000");
    reg->WriteString(key, "Empty", "");
    const Values got = reg->ReadStrings(key, names);
    EXPECT_EQ(got, (Values{"8180", std::nullopt, "1741940000", ""}));
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(got[i], reg->ReadString(key, names[i]));
    EXPECT_EQ(reg->ReadStrings(key, {}), Values());
    for (const char* name : {"UDP_Port", "RunID", "Empty"}) reg->DeleteValue(key, name);
  }
}

TEST(Registry, ReadStringsThrowsAtAValueThatIsNotText) {
  platform::MemoryRegistry reg;
  reg.WriteString("K", "A", "1");
  reg.SetNonText("K", "B");
  EXPECT_THROW(reg.ReadStrings("K", {"A", "B"}), std::runtime_error);
}

}  // namespace
}  // namespace vx_test
