#pragma once
// The registry key below HKEY_CURRENT_USER under which the tests put the settings that the
// library and the centre read: the prefix + the program's file version, "3.8.1.30" in every
// build (FakeEnv's file_version, the version resource of the built programs).

namespace vx_test {

inline constexpr char kTestKeyPrefix[] = "\\SOFTWARE\\Zentavo\\Version\\";
inline constexpr char kTestKey[] = "\\SOFTWARE\\Zentavo\\Version\\3.8.1.30";

}  // namespace vx_test
