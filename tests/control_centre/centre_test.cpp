// TForm1's own part (centre.cpp) on a fake window, a fake system and FakeEnv: start-up, the
// heartbeat and closing, and the window's own small handlers.
#include "control_centre/centre.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/ini_file.h"
#include "control_centre/centre_routines.h"
#include "platform/fs.h"
#include "tests/support/fake_centre_system.h"
#include "tests/support/fake_centre_view.h"
#include "tests/support/fake_env.h"

namespace vx_test {
namespace {

using namespace centre;

// What Create returns when FormCreate comes back normally instead of ending the program.
constexpr int kRunning = -1;

class StartUp : public ::testing::Test {
 protected:
  // The fixture's clock fixes the run id at 2025-03-14 09:30:15, which is 1741944615 seconds.
  StartUp() { env.clock_.now = {2025, 3, 14, 9, 30, 15, 250}; }

  // -1 while the program runs on, else the exit code with which start-up ended it.
  int Create(TForm1& form) {
    // An exit during start-up arrives here as ProgramEnded carrying its exit code, so paths that
    // end the program can be checked without leaving the test.
    try {
      form.FormCreate();
      return kRunning;
    } catch (const vx_test::ProgramEnded& e) {
      return e.exit_code;
    }
  }
  // Reads a value under the program's registry key; nullopt when it is absent.
  std::optional<std::string> Reg(const std::string& name) {
    return env.registry_.Get(common::RegistryKeyPath(env), name);
  }
  // The default "?" tells a missing UDP_Port entry apart from any port number.
  std::string CfgUdpPort() {
    return common::IniFile(common::DataFilePath(env, "OrvantisCFG.ini"))
        .ReadString("OrvantisCFG", "UDP_Port", "?");
  }

  vx_test::FakeEnv env{"Orvantis.exe"};
  vx_test::FakeCentreView view;
  vx_test::FakeCentreSystem sys;
};

TEST_F(StartUp, FirstStartPublishesEverythingAndListensOnLoopback) {
  TForm1 form(env, view, sys);
  env.clock_.now = {2025, 3, 14, 9, 30, 15, 250};
  ASSERT_EQ(Create(form), kRunning);

  // Only one mutex name is requested.
  EXPECT_EQ(sys.mutex_names, std::vector<std::string>{"vorlixvorlixvorlix"});
  EXPECT_EQ(view.Text(Ctl::StatusBar1), "当前运行目录：" + env.Folder());
  EXPECT_TRUE(platform::DirectoryExists(env.Folder() + "vorlixDB"));
  EXPECT_EQ(form.RunID(), "1741944615");
  EXPECT_EQ(Reg("RunID"), "1741944615");
  // Two probes, one per port, since neither port is stored yet. The fake hands out 40001 and
  // 40002.
  EXPECT_EQ(sys.probe_calls, 2);
  EXPECT_EQ(Reg("UDP_Port"), "40001");
  EXPECT_EQ(Reg("Pr_ID_Port"), "40002");
  EXPECT_EQ(form.UdpPort(), "40001");
  EXPECT_EQ(form.PrIdPort(), "40002");
  EXPECT_EQ(CfgUdpPort(), "40001");
  // The heartbeat equals the run id here because the fixture's clock does not move between
  // readings.
  EXPECT_EQ(Reg("ServiceStatus"), "1741944615");
  EXPECT_TRUE(sys.listener.Listening());
  EXPECT_EQ(sys.listener.Host(), "127.0.0.1");
  EXPECT_EQ(sys.listener.Port(), 40002);
  EXPECT_EQ(sys.file_checks, (std::vector<std::string>{"libcrypto-3-x64.dll", "libssl-3-x64.dll"}));
  EXPECT_TRUE(view.TimerEnabled(Ctl::HeartbeatTimer));
  // The heartbeat timer fires every 300000 ms, which is five minutes.
  EXPECT_EQ(view.TimerInterval(Ctl::HeartbeatTimer), 300000u);
  EXPECT_FALSE(view.TimerEnabled(Ctl::TimerQuit));
  EXPECT_TRUE(view.AlphaBlendOn());
  EXPECT_EQ(view.Alpha(), 255);
  EXPECT_EQ(view.Position(Ctl::TrackBar1), 255);
  // No host window is known right after start-up.
  EXPECT_EQ(form.HostWnd(), 0u);
  EXPECT_TRUE(view.Boxes().empty());
}

TEST_F(StartUp, RestartKeepsPortsAndChangesRunId) {
  const std::string key = common::RegistryKeyPath(env);
  env.registry_.Set(key, "RunID", "1");
  env.registry_.Set(key, "UDP_Port", "50001");
  env.registry_.Set(key, "Pr_ID_Port", "50002");
  TForm1 form(env, view, sys);
  ASSERT_EQ(Create(form), kRunning);
  // Stored ports are reused without probing. Only the run id is replaced by the current time, and
  // the stored UDP port is copied into the INI file.
  EXPECT_EQ(sys.probe_calls, 0);
  EXPECT_EQ(Reg("RunID"), "1741944615");
  EXPECT_EQ(Reg("UDP_Port"), "50001");
  EXPECT_EQ(Reg("Pr_ID_Port"), "50002");
  EXPECT_EQ(CfgUdpPort(), "50001");
  EXPECT_EQ(sys.listener.Port(), 50002);
}

TEST_F(StartUp, MissingUdpPortIsProbedAgainWhilePrIdPortStays) {
  env.registry_.Set(common::RegistryKeyPath(env), "Pr_ID_Port", "50002");
  TForm1 form(env, view, sys);
  ASSERT_EQ(Create(form), kRunning);
  // Ports are looked up one at a time: only the missing UDP port costs a probe, and the stored
  // Pr_ID port is kept.
  EXPECT_EQ(sys.probe_calls, 1);
  EXPECT_EQ(Reg("UDP_Port"), "40001");
  EXPECT_EQ(Reg("Pr_ID_Port"), "50002");
  EXPECT_EQ(CfgUdpPort(), "40001");
}

TEST_F(StartUp, HeartbeatIsTakenAfreshAndRewrittenByEachTick) {
  // This clock moves one second per reading, which shows that the run id and the heartbeat are
  // read separately: 1741944615, then 1741944616.
  struct TickingClock : platform::Clock {
    platform::LocalTime t{2025, 3, 14, 9, 30, 15, 0};
    platform::LocalTime Now() override {
      auto now = t;
      t.second += 1;
      return now;
    }
  };
  struct Env2 : vx_test::FakeEnv {
    using FakeEnv::FakeEnv;
    TickingClock ticking;
    platform::Clock& clock() override { return ticking; }
  } env2{"Orvantis.exe"};
  TForm1 form(env2, view, sys);
  form.FormCreate();
  const std::string key = common::RegistryKeyPath(env2);
  EXPECT_EQ(env2.registry_.Get(key, "RunID"), "1741944615");
  EXPECT_EQ(env2.registry_.Get(key, "ServiceStatus"), "1741944616");
  // Five minutes and one second later, the tick writes a fresh value: 09:35:16 is 1741944615 + 301
  // = 1741944916.
  env2.ticking.t = {2025, 3, 14, 9, 35, 16, 0};
  view.UserFires(Ctl::HeartbeatTimer, Event::Timer);
  EXPECT_EQ(env2.registry_.Get(key, "ServiceStatus"), "1741944916");
}

TEST_F(StartUp, SecondInstanceEndsWithZeroBeforeWritingAnything) {
  // When the mutex already exists, one message is shown and the program ends with 0 before the
  // registry, the data folder or the listener is touched.
  sys.mutex_result = MutexResult::AlreadyExists;
  TForm1 form(env, view, sys);
  EXPECT_EQ(Create(form), 0);
  EXPECT_EQ(view.MessageTexts(), std::vector<std::string>{"一次只允许运行一个 orvantis.exe."});
  EXPECT_FALSE(Reg("RunID"));
  EXPECT_FALSE(platform::DirectoryExists(env.Folder() + "vorlixDB"));
  EXPECT_EQ(sys.listener.ListenCalls(), 0);
}

TEST_F(StartUp, MutexThatCannotBeCreatedEndsSilentlyWithZero) {
  // A mutex that cannot be created also ends with 0, but shows nothing.
  sys.mutex_result = MutexResult::Failed;
  TForm1 form(env, view, sys);
  EXPECT_EQ(Create(form), 0);
  EXPECT_TRUE(view.Boxes().empty());
  EXPECT_FALSE(Reg("RunID"));
}

TEST_F(StartUp, FailingPortProbeShowsItsStepAndEndsWithOne) {
  struct Case {
    PortProbe::Step step;
    const char* message;
  };
  // Each failing probe step has its own message, with the error number given to the fake appended
  // unchanged.
  const Case cases[] = {{PortProbe::Step::Startup, "WSAStartup 失败: 10091"},
                        {PortProbe::Step::Socket, "创建套接字失败: 10091"},
                        {PortProbe::Step::Bind, "绑定失败: 10091"},
                        {PortProbe::Step::GetName, "获取端口失败: 10091"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    vx_test::FakeEnv env2("Orvantis.exe");
    vx_test::FakeCentreView view2;
    vx_test::FakeCentreSystem sys2;
    // Only the first probe fails, so the run id is already published but no port is.
    sys2.probes.push_back({c.step, 10091, 0});
    TForm1 form(env2, view2, sys2);
    const int code = Create(form);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(view2.MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(env2.registry_.Has(common::RegistryKeyPath(env2), "RunID"));
    EXPECT_FALSE(env2.registry_.Has(common::RegistryKeyPath(env2), "UDP_Port"));
  }
}

TEST_F(StartUp, MissingOpenSslFileShowsMessageAtItsPlaceAndEndsWithOne) {
  // Either missing file gives the same message at a fixed screen position and ends with 1.
  for (const char* missing : {"libssl-3-x64.dll", "libcrypto-3-x64.dll"}) {
    SCOPED_TRACE(missing);
    vx_test::FakeEnv env2("Orvantis.exe");
    vx_test::FakeCentreView view2;
    vx_test::FakeCentreSystem sys2;
    sys2.current_folder.erase(missing);
    TForm1 form(env2, view2, sys2);
    const int code = Create(form);
    EXPECT_EQ(code, 1);
    ASSERT_EQ(view2.Boxes().size(), 1u);
    EXPECT_EQ(view2.Boxes()[0].kind, vx_test::FakeCentreView::Box::Kind::MessageAt);
    EXPECT_EQ(view2.Boxes()[0].text, "libssl-3-x64.dll或者libcrypto-3-x64.dll  缺失！");
    EXPECT_EQ(view2.Boxes()[0].x, 811);
    EXPECT_EQ(view2.Boxes()[0].y, 414);
    // Published and briefly bound before the check.
    const std::string key = common::RegistryKeyPath(env2);
    for (const char* name : {"RunID", "UDP_Port", "Pr_ID_Port", "ServiceStatus"}) {
      EXPECT_TRUE(env2.registry_.Has(key, name)) << name;
    }
    // The listener was started once before the check failed, and the heartbeat timer was never
    // armed.
    EXPECT_EQ(sys2.listener.ListenCalls(), 1);
    EXPECT_FALSE(view2.TimerEnabled(Ctl::HeartbeatTimer));
  }
}

TEST_F(StartUp, UnexpectedFailuresAreReportedAndEndWithOne) {
  // A stored listener port that is not a number.
  env.registry_.Set(common::RegistryKeyPath(env), "Pr_ID_Port", "12ab");
  {
    TForm1 form(env, view, sys);
    EXPECT_EQ(Create(form), 1);
    ASSERT_EQ(view.Boxes().size(), 1u);
    EXPECT_EQ(view.Boxes()[0].kind, vx_test::FakeCentreView::Box::Kind::Error);
    // A stored port that is not a number raises an error box naming the bad text, ends with 1, and
    // the listener is never started.
    EXPECT_NE(view.Boxes()[0].text.find("12ab"), std::string::npos);
    EXPECT_EQ(sys.listener.ListenCalls(), 0);
  }
  // A data folder that cannot be made (a file stands in its place): the INI write fails.
  vx_test::FakeEnv env2("Orvantis.exe");
  vx_test::FakeCentreView view2;
  vx_test::FakeCentreSystem sys2;
  // A plain file with the data folder's name makes the folder creation fail, and with it the INI
  // write.
  platform::ReplaceFileAtomically(env2.Folder() + "vorlixDB", "not a folder");
  TForm1 form(env2, view2, sys2);
  const int code = Create(form);
  EXPECT_EQ(code, 1);
  // The probed UDP port reached the registry before the INI write failed. Pr_ID_Port would have
  // been published only after that write.
  EXPECT_TRUE(env2.registry_.Has(common::RegistryKeyPath(env2), "UDP_Port"));
  EXPECT_FALSE(env2.registry_.Has(common::RegistryKeyPath(env2), "Pr_ID_Port"));
}

TEST_F(StartUp, RegistryThatCannotBeWrittenStillStarts) {
  // Registry write failures are ignored, so start-up still probes both ports and listens.
  env.registry_.fail_writes = true;
  TForm1 form(env, view, sys);
  EXPECT_EQ(Create(form), kRunning);
  EXPECT_EQ(sys.probe_calls, 2);
  EXPECT_TRUE(sys.listener.Listening());
}

TEST_F(StartUp, ClosingWithdrawsHeartbeatStopsListeningAndArmsTimerQuitEveryTime) {
  TForm1 form(env, view, sys);
  ASSERT_EQ(Create(form), kRunning);
  ASSERT_TRUE(Reg("ServiceStatus"));
  // Closing withdraws only the heartbeat. The run id and both ports stay for the next start.
  view.UserFires(Ctl::Form, Event::Close);
  EXPECT_FALSE(Reg("ServiceStatus"));
  EXPECT_FALSE(sys.listener.Listening());
  EXPECT_TRUE(view.TimerEnabled(Ctl::TimerQuit));
  // TimerQuit is armed at 200 ms on each close.
  EXPECT_EQ(view.TimerInterval(Ctl::TimerQuit), 200u);
  EXPECT_TRUE(Reg("RunID"));
  EXPECT_TRUE(Reg("UDP_Port"));
  EXPECT_TRUE(Reg("Pr_ID_Port"));

  // TimerQuit closes again: the same steps once more, without harm.
  view.UserFires(Ctl::TimerQuit, Event::Timer);
  EXPECT_TRUE(view.Closed());
  // Two disconnects, one per close; the second one happens while the listener is already stopped.
  EXPECT_EQ(sys.listener.DisconnectCalls(), 2);
  EXPECT_FALSE(Reg("ServiceStatus"));
  EXPECT_TRUE(view.TimerEnabled(Ctl::TimerQuit));
}

// ---- the window's own small handlers ----

class Window : public ::testing::Test {
 protected:
  vx_test::FakeEnv env{"Orvantis.exe"};
  vx_test::FakeCentreView view;
  vx_test::FakeCentreSystem sys;
  // Declared last, so the form is built after the fakes it refers to and destroyed before them.
  // FormCreate is not run in this fixture.
  TForm1 form{env, view, sys};
};

TEST_F(Window, ShowAppendsVersionAndTabsSetTheCurrentSection) {
  // No section is current before any tab has been shown.
  EXPECT_EQ(form.CurrentSection(), "");
  view.UserFires(Ctl::Form, Event::Show);
  view.UserFires(Ctl::DayCut_Time, Event::Show);  // the page shown at start
  // On show, the version text is appended to the form caption.
  EXPECT_EQ(view.Text(Ctl::Form), std::string("Orvantis Preview    Ver ") + kTestFileVersion);
  EXPECT_EQ(form.CurrentSection(), "DayCutSorvane");
  view.SetCurrentTab(Tab::VorlixDLL);
  EXPECT_EQ(form.CurrentSection(), "VorlixDLL");
  view.SetCurrentTab(Tab::DayCut_Time);
  EXPECT_EQ(form.CurrentSection(), "DayCutSorvane");
}

TEST_F(Window, UnwiredSectionHandlersEmptyTheCodeOnlyWhileSynchronised) {
  // Showing an unwired section sets the current section. It empties the code box only while
  // listenUDP is checked, so after unchecking, the typed code survives.
  form.ZP_RA_Cut_PriceShow();
  EXPECT_EQ(form.CurrentSection(), "ZP_RA_Cut_Price");
  EXPECT_EQ(view.Text(Ctl::txtPr_ID), "");
  view.SetText(Ctl::txtPr_ID, "600000.SH");
  view.SetChecked(Ctl::listenUDP, false);
  form.ZP_RA_Cut_TimeShow();
  EXPECT_EQ(form.CurrentSection(), "ZP_RA_Cut_Time");
  EXPECT_EQ(view.Text(Ctl::txtPr_ID), "600000.SH");
}

TEST_F(Window, StayOnTopAlternatesBetweenItsTwoMeanings) {
  EXPECT_EQ(view.Style(), FormStyle::Normal);
  // Each click flips OnTop's check, and the style alternates between system-wide and ordinary
  // stay-on-top, starting with the system-wide one. Normal does not come back within these clicks.
  const FormStyle expected[] = {FormStyle::SystemStayOnTop, FormStyle::StayOnTop,
                                FormStyle::SystemStayOnTop, FormStyle::StayOnTop};
  bool checked = false;
  for (FormStyle style : expected) {
    view.UserFires(Ctl::OnTop, Event::Click);
    checked = !checked;
    EXPECT_EQ(view.Style(), style);
    EXPECT_EQ(view.Checked(Ctl::OnTop), checked);
  }
}

TEST_F(Window, TrackBarDrivesTheAlphaValueWithinItsRange) {
  for (int pos : {190, 230, 255}) {
    // Moves inside the bar's range set the alpha to the same value.
    view.UserMovesTrackBar(pos);
    EXPECT_EQ(view.Alpha(), pos);
  }
  view.UserMovesTrackBar(100);  // the bar stops at its minimum
  EXPECT_EQ(view.Alpha(), 190);
  EXPECT_TRUE(view.AlphaBlendOn());
}

TEST_F(Window, ToggleCaptionFollowsUserAndProgramChanges) {
  // The caption follows the checked state, whether the user toggles it or code sets it.
  view.UserToggles(Ctl::showPrice_SW);
  EXPECT_EQ(view.Text(Ctl::showPrice_SW), "OFF");
  view.SetChecked(Ctl::showPrice_SW, true);  // as the copy handler does
  EXPECT_EQ(view.Text(Ctl::showPrice_SW), "ON");
}

TEST_F(Window, AboutBoxShowsItsTwoLines) {
  view.UserFires(Ctl::versionInfo, Event::Click);
  EXPECT_EQ(
      view.MessageTexts(),
      std::vector<std::string>{
          "本软件包括OrvantisV*.exe和vorlixdll_V*.dll系列应用程序和动态库\r\n（*为版本数字）"});
}

TEST_F(Window, HandlersThatDoNothingChangeNothing) {
  // Each of these events reaches a handler that changes no text, check, box or section.
  const std::pair<Ctl, Event> events[] = {
      {Ctl::Label6, Event::Click},      {Ctl::txtPr_ID, Event::Change},
      {Ctl::VorlixTab, Event::Change},  {Ctl::Label2, Event::Click},
      {Ctl::zeroPoint1, Event::Change}, {Ctl::dayCut_Rate, Event::Change},
      {Ctl::showMsgline, Event::Click}, {Ctl::Config, Event::Click},
      {Ctl::Label13, Event::Click},     {Ctl::Form, Event::Timer}};
  // A fresh view holds the texts and checks that no event has touched.
  vx_test::FakeCentreView reference;
  for (const auto& [c, e] : events) view.UserFires(c, e);
  // Every control is compared, by casting each index below kCtlCount back to Ctl.
  for (int i = 0; i < kCtlCount; ++i) {
    const Ctl c = static_cast<Ctl>(i);
    EXPECT_EQ(view.Text(c), reference.Text(c)) << CtlName(c);
    EXPECT_EQ(view.Checked(c), reference.Checked(c)) << CtlName(c);
  }
  EXPECT_TRUE(view.Boxes().empty());
  EXPECT_EQ(form.CurrentSection(), "");
}

}  // namespace
}  // namespace vx_test
