#pragma once
// The control centre's window as logic (TForm1) on a fake window, a fake system and a temporary
// program folder, for the tests of its listener and its editing handlers: datagrams arriving,
// the host window's clicks, and the data files in the program's data folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "control_centre/centre.h"
#include "control_centre/centre_routines.h"
#include "geometry/dat_file.h"
#include "platform/fs.h"
#include "tests/support/fake_centre_system.h"
#include "tests/support/fake_centre_view.h"
#include "tests/support/fake_env.h"

namespace vx_test {

constexpr char kHostExe[] = "Brellvox.exe";
constexpr centre::WindowId kHostWindow = 0x700;

class FormTest : public ::testing::Test {
 protected:
  FormTest() : env_("Orvantis.exe") {
    form_ = std::make_unique<centre::TForm1>(env_, view_, system_);
    view_.Start(*form_);
    view_.ClearBoxes();
    run_ = form_->RunID();
  }

  // A running host with one visible main window, so that a save's double click can be seen.
  void StartHost() {
    auto& d = system_.desktop;
    d.processes = std::vector<centre::ProcessEntry>{{4242, kHostExe}};
    d.windows[kHostWindow] = {4242, true, 0, 0, {100, 100}, {800, 600}};
    d.z_order = {kHostWindow};
  }
  int HostClicks() const {
    const auto& log = system_.desktop.log;
    return static_cast<int>(std::count_if(
        log.begin(), log.end(), [](const std::string& s) { return s.rfind("clicks", 0) == 0; }));
  }

  void ShowTab(centre::Tab tab) { view_.SetCurrentTab(tab); }

  // One datagram arriving: queued on the listener, then its receive event.
  void Arrive(const std::string& datagram) {
    system_.listener.Queue(datagram);
    view_.UserFires(centre::Ctl::LUDPComponent1, centre::Event::Receive);
  }
  void ArriveForVorlix(const std::string& field) {
    Arrive(run_ + ":VorlixDLL:Pr_ID=" + field + "\r\n");
  }
  void ArriveForDayCut(const std::string& code) { Arrive(run_ + ":DayCutSorvane:Pr_ID=" + code); }

  std::string Path(const char* file) { return common::DataFilePath(env_, file); }
  std::string Dat(const char* file, const char* section, const std::string& key) {
    return TDatFile(Path(file)).ReadString(section, key, "<none>");
  }
  // The file's text with the line ends of this platform's INI writer made "\n".
  std::string FileText(const char* file) {
    std::string text;
    platform::ReadWholeFile(Path(file), text);
    std::erase(text, '\r');
    return text;
  }
  void WriteFile(const char* file, const std::string& text) {
    platform::ReplaceFileAtomically(Path(file), text);
  }
  std::string Text(centre::Ctl c) { return view_.Text(c); }
  // The non-empty lines of a text, each followed by "|".
  static std::string Lines(const std::string& text) {
    std::string out, line;
    for (char ch : text + "\n") {
      if (ch != '\n') {
        line += ch;
      } else if (!line.empty()) {
        out += line + "|";
        line.clear();
      }
    }
    return out;
  }

  FakeEnv env_;
  FakeCentreView view_;
  FakeCentreSystem system_;
  std::unique_ptr<centre::TForm1> form_;
  std::string run_;
};

}  // namespace vx_test
