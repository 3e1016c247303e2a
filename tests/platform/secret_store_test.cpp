// The protected form of a secret (the password of the test mail's account) and the wiping of
// its copies.
#include "platform/secret_store.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace vx_test {
namespace {

TEST(SecretStore, ProtectedPasswordReadsBackAndIsNotInClear) {
  const std::string secret = "pä55-wörd\x01";
  const auto blob = platform::ProtectSecret(secret);
  ASSERT_TRUE(blob.has_value());
  EXPECT_EQ(platform::UnprotectSecret(*blob), secret);
#ifdef _WIN32
  EXPECT_EQ(blob->find("55-w"), std::string::npos);  // DPAPI encrypts; the native stand-in does not
#endif
  EXPECT_FALSE(platform::UnprotectSecret("not a protected secret").has_value());
  EXPECT_FALSE(platform::UnprotectSecret("").has_value());
}

TEST(SecretStore, WipeStringZeroesTheWholeBufferAndEmptiesIt) {
  std::string secret(100, 'p');
  secret.resize(10);  // the bytes past the end are still in the buffer
  const char* buffer = secret.data();
  const std::size_t capacity = secret.capacity();
  platform::WipeString(secret);
  EXPECT_TRUE(secret.empty());
  ASSERT_EQ(secret.data(), buffer);
  std::size_t left = 0;
  for (std::size_t i = 0; i < capacity; ++i) left += buffer[i] != 0;
  EXPECT_EQ(left, 0u);

  char bytes[8] = {'s', 'e', 'c', 'r', 'e', 't', '!', '!'};
  platform::SecureZero(bytes, sizeof bytes);
  for (char b : bytes) EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace vx_test
