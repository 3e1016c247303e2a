// The mail sender where the TLS library cannot be loaded (its files are absent): the process
// never loads it, so every attempt fails. Under Wine the product's own file names are used.
#include <gtest/gtest.h>

#include <stdexcept>

#include "mail_test_support.h"
#include "platform/tls.h"

namespace vx_test {
namespace {

using namespace centre;
using namespace centre::mail;

class MissingTls : public ::testing::Test {
 protected:
  MissingTls() {
#ifdef _WIN32
    runtime.tls_library = platform::DefaultTlsLibraryNames();  // not in the test prefix
#else
    runtime.tls_library = {"libvx-absent-ssl.so.3", "libvx-absent-crypto.so.3"};
#endif
    runtime.ui = ui.get();
  }
  std::unique_ptr<platform::UiThreadHandoff> ui = platform::NewUiThreadHandoff();
  mail::MailRuntime runtime;
};

#ifdef _WIN32
TEST(TlsNames, TheProgramLoadsTheFilesStartUpLooksFor) {
  EXPECT_EQ(platform::DefaultTlsLibraryNames().ssl, kSslLibraryName);
  EXPECT_EQ(platform::DefaultTlsLibraryNames().crypto, kCryptoLibraryName);
}
#endif

TEST_F(MissingTls, EnsureSslLoadedRaisesTheMessageEveryTime) {
  TEmailSendThread t(runtime, "h", "587", "u", "p", "u", "r", "s", "b");
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      t.EnsureSSLLoaded();
      FAIL() << "loaded";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "无法加载 OpenSSL 库");
    }
  }
  EXPECT_FALSE(platform::TlsLibraryLoaded());
}

TEST_F(MissingTls, ClickRecordsTheFailureInEmailError) {
  vx_test::Centre c;
  c.WriteMailSettings("127.0.0.1", "", "me@example.com", "pw", "you@example.com");
  mail::ScopedMailRuntime scoped(runtime);
  std::string text = "unset";
  c.form.AsynSendMailClick();
  ASSERT_TRUE(vx_test::RunUntilThreadsEnd(*ui));
  EXPECT_EQ(c.EmailError(), "1");

  // The same outcome seen from the thread: the loader's message after the generic prefix.
  auto t = std::make_unique<TEmailSendThread>(runtime, "127.0.0.1", "587", "me@example.com", "pw",
                                              "me@example.com", "you@example.com", "s", "b");
  t->OnComplete = [&](bool ok, const std::string& s) {
    EXPECT_FALSE(ok);
    text = s;
  };
  TEmailSendThread::Start(std::move(t));
  ASSERT_TRUE(vx_test::RunUntilThreadsEnd(*ui));
  EXPECT_EQ(text, "发送过程中出错: 无法加载 OpenSSL 库");
  EXPECT_TRUE(c.view.Boxes().empty());
}

}  // namespace
}  // namespace vx_test
