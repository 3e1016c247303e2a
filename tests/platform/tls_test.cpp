// The secure stream's connect (platform/tls.h): what it reports when it cannot connect.
#include "platform/tls.h"

#include <gtest/gtest.h>

#include <string>

namespace vx_test {
namespace {

// The name is resolved on a thread of its own, within the connect time: an unknown name and a
// refused connection each end the connect with their own message.
TEST(SecureStream, ConnectReportsAnUnknownNameAndARefusedConnection) {
  auto stream = platform::NewSecureStream();
  EXPECT_FALSE(stream->Connect("name.invalid", "25", 5000, 1000));
  EXPECT_EQ(stream->LastError().rfind("cannot resolve the server: ", 0), 0u) << stream->LastError();
  EXPECT_FALSE(stream->Connect("127.0.0.1", "1", 5000, 1000));
  EXPECT_EQ(stream->LastError().rfind("connection failed", 0), 0u) << stream->LastError();
}

}  // namespace
}  // namespace vx_test
