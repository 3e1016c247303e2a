#pragma once
// The registry key below HKEY_CURRENT_USER under which the tests put the settings that the
// library and the centre read: common::kRegistryKeyPrefix + the programs' file version, the one
// version of the build (VX_FILE_VERSION of CMakeLists.txt, in FakeEnv's file_version and in the
// version resource of the built programs).

#include <string>

#include "common/contract.h"
#include "vx_version.h"

namespace vx_test {

inline constexpr char kTestFileVersion[] = VX_FILE_VERSION_TEXT;
inline constexpr const char* kTestKeyPrefix = common::kRegistryKeyPrefix;
inline const std::string kTestKey = std::string(common::kRegistryKeyPrefix) + kTestFileVersion;

}  // namespace vx_test
