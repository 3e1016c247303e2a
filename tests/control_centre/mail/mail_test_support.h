#pragma once
// Shared pieces of the mail tests: a control centre window over fakes, mail settings written as
// the centre keeps them, and running started mail threads to their end while this thread plays
// the UI thread.

#include <chrono>
#include <memory>
#include <string>

#include "common/ini_file.h"
#include "control_centre/centre.h"
#include "control_centre/centre_routines.h"
#include "control_centre/mail/async_mail_sender.h"
#include "control_centre/mail/mail_settings.h"
#include "platform/fs.h"
#include "platform/ui_thread.h"
#include "tests/support/fake_centre_system.h"
#include "tests/support/fake_centre_view.h"
#include "tests/support/fake_env.h"

namespace vx_test {

// Writes the account into the centre's settings file; an empty port leaves the key out.
inline void WriteMailSettings(vx_test::FakeEnv& env, const std::string& host,
                              const std::string& port, const std::string& user,
                              const std::string& password, const std::string& recipient) {
  platform::CreateDirectories(env.Folder() + common::kDataFolderName);
  common::IniFile ini(common::DataFilePath(env, centre::kConfigIniName));
  using namespace centre::mail;
  ini.WriteString(kMailSection, kMailHostKey, host);
  if (!port.empty()) ini.WriteString(kMailSection, kMailPortKey, port);
  ini.WriteString(kMailSection, kMailUserKey, user);
  ini.WriteString(kMailSection, kMailPasswordKey, ProtectedPasswordText(password));
  ini.WriteString(kMailSection, kMailRecipientKey, recipient);
}

struct Centre {
  vx_test::FakeEnv env{"Orvantis.exe"};
  vx_test::FakeCentreView view;
  vx_test::FakeCentreSystem sys;
  centre::TForm1 form{env, view, sys};

  std::optional<std::string> EmailError() {
    return env.registry_.Get(common::RegistryKeyPath(env), "EmailError");
  }
  void SetEmailError(const std::string& v) {
    env.registry_.Set(common::RegistryKeyPath(env), "EmailError", v);
  }
  std::string ConfigPath() { return common::DataFilePath(env, centre::kConfigIniName); }

  void WriteMailSettings(const std::string& host, const std::string& port, const std::string& user,
                         const std::string& password, const std::string& recipient) {
    vx_test::WriteMailSettings(env, host, port, user, password, recipient);
  }
};

// Plays the UI thread: runs completions handed over until every started mail thread has ended.
// False when they have not ended within timeout_ms.
inline bool RunUntilThreadsEnd(platform::UiThreadHandoff& ui, int timeout_ms = 30000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!centre::mail::TEmailSendThread::WaitUntilAllFinished(0)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ui.Pump(20);
  }
  ui.Pump(0);
  return true;
}

}  // namespace vx_test
