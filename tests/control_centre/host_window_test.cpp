/*
 * Tests how TForm1 finds the host program's main window and double-clicks the centre of its client
 * area, then puts the cursor back and brings its own window to the front again. They also cover
 * how the found window is cached and found again after the host restarts, and how a system-wide
 * stay-on-top style is lowered during the click. The fixture points the system's log at the
 * desktop's log, so each test can check the desktop log's exact sequence of calls and waits.
 */
#include <gtest/gtest.h>

#include "control_centre/centre.h"
#include "tests/support/fake_centre_system.h"
#include "tests/support/fake_centre_view.h"
#include "tests/support/fake_env.h"

namespace vx_test {
namespace {

using namespace centre;

using Win = vx_test::FakeDesktop::Window;

class HostWindow : public ::testing::Test {
 protected:
  HostWindow() {
    // Points the system's log at the desktop's log, so the expected sequences below can be read
    // from that one vector.
    sys.shared_log = &desk().log;
    // The handle 900 set here is the one the log expects in the final "foreground 900", after the
    // click has finished.
    view.SetWindowHandle(900);
  }
  vx_test::FakeDesktop& desk() { return sys.desktop; }
  // A host process with a visible main window 10 whose client area lies at (100, 50), 801 × 601.
  void RunHost(std::uint32_t pid = 77, const char* name = "Brellvox.exe") {
    desk().processes->push_back({pid, name});
    // Window fields as the later comments use them: process id, visible, owner, parent, client
    // origin, client size.
    desk().windows[10] = Win{pid, true, 0, 0, {100, 50}, {801, 601}};
    desk().z_order.push_back(10);
  }

  vx_test::FakeEnv env{"Orvantis.exe"};
  vx_test::FakeCentreView view;
  vx_test::FakeCentreSystem sys;
  TForm1 form{env, view, sys};
};

TEST_F(HostWindow, DoubleClicksTheClientCentreAndComesBack) {
  RunHost();
  form.ClickHostChart();
  EXPECT_EQ(form.HostWnd(), 10u);
  // Centre from origin (100, 50) and size 801 × 601: 100 + 801/2 = 500 and 50 + 601/2 = 350, since
  // the halves truncate.
  EXPECT_EQ(desk().log, (std::vector<std::string>{
                            "snapshot", "sleep 50", "foreground 10", "sleep 30", "cursor 500,350",
                            "clicks 2 at 500,350", "cursor 7,9", "sleep 30", "foreground 900"}));
  EXPECT_EQ(desk().cursor, (Point{7, 9}));
  EXPECT_TRUE(view.StyleHistory().empty());
}

TEST_F(HostWindow, NoHostDoesNothingAtAll) {
  desk().processes->push_back({5, "explorer.exe"});
  form.ClickHostChart();
  // Without a matching process the log holds only the snapshot: no sleeps, no foreground change,
  // no cursor move.
  EXPECT_EQ(desk().log, std::vector<std::string>{"snapshot"});
  EXPECT_EQ(form.HostWnd(), 0u);
  desk().processes.reset();  // a failed snapshot counts as no host
  form.ClickHostChart();
  // Nothing was cached by the failed search, so the second click takes a fresh snapshot.
  EXPECT_EQ(desk().log, (std::vector<std::string>{"snapshot", "snapshot"}));
}

TEST_F(HostWindow, SecondClickUsesTheCachedWindowAndARestartIsFoundAgain) {
  RunHost();
  form.ClickHostChart();
  form.ClickHostChart();
  // Two clicks take one snapshot, so the second click reuses the window found by the first.
  EXPECT_EQ(desk().snapshots, 1);

  // The host restarts: its old window is gone, a new process has a new main window.
  desk().windows.clear();
  desk().z_order.clear();
  desk().processes->clear();
  desk().processes->push_back({88, "Brellvox.exe"});
  desk().windows[20] = Win{88, true, 0, 0, {0, 0}, {200, 100}};
  desk().z_order.push_back(20);
  desk().log.clear();
  // Cached window 10 no longer exists, so a new search finds window 20. Log entry 4 is the cursor
  // move, at 0 + 200/2 = 100 and 0 + 100/2 = 50.
  form.ClickHostChart();
  EXPECT_EQ(desk().snapshots, 2);
  EXPECT_EQ(form.HostWnd(), 20u);
  EXPECT_EQ(desk().log[4], "cursor 100,50");
}

TEST_F(HostWindow, FirstProcessInSnapshotOrderAnyCaseAndItsFirstOwnerlessVisibleWindow) {
  desk().processes = std::vector<ProcessEntry>{
      {1, "Brellvox.exe.bak"}, {2, "xBrellvox.exe"}, {3, "BRELLVOX.EXE"}, {4, "brellvox.exe"}};
  desk().windows[30] = Win{4, true, 0, 0, {}, {10, 10}};   // the second process's window
  desk().windows[31] = Win{3, false, 0, 0, {}, {10, 10}};  // hidden
  desk().windows[32] = Win{3, true, 31, 0, {}, {10, 10}};  // owned (a dialog)
  desk().windows[33] = Win{3, true, 0, 0, {}, {10, 10}};   // the main window
  desk().windows[34] = Win{3, true, 0, 0, {}, {10, 10}};   // a later one
  desk().z_order = {30, 31, 32, 33, 34};
  // Names 1 and 2 only contain the name, so they don't match. Process 3 matches in any case and
  // comes first in the snapshot, so process 4 is passed over even though its window 30 comes first
  // in z-order. Window 31 is hidden and 32 has an owner, which leaves 33.
  EXPECT_EQ(form.FindHostWindow(), 33u);
  EXPECT_EQ(form.HostProcessId(), 3u);

  desk().z_order = {30, 31, 32};
  // With 33 and 34 gone from z-order, no visible ownerless window of process 3 remains, and the
  // search gives 0.
  EXPECT_EQ(form.FindHostWindow(), 0u);  // the process runs but has no such window
}

TEST_F(HostWindow, ScreenPointIsTheSameThroughChildWindows) {
  RunHost();
  // A child covering the centre, and a grandchild inside it.
  desk().windows[11] = Win{77, true, 0, 10, {300, 200}, {400, 300}};
  desk().windows[12] = Win{77, true, 0, 11, {50, 60}, {200, 100}};
  form.ClickHostChart();
  // The point comes from the main window's client area alone, so child windows covering it don't
  // shift it.
  EXPECT_EQ(desk().log[4], "cursor 500,350");
}

TEST_F(HostWindow, OnTopLiftsTheWindowToApplicationLevelDuringTheClickOnly) {
  RunHost();
  view.UserFires(Ctl::OnTop, Event::Click);  // checked: system-wide stay-on-top
  ASSERT_EQ(view.Style(), FormStyle::SystemStayOnTop);
  form.ClickHostChart();
  // The style drops to application-level stay-on-top for the click and is then restored, with one
  // message-processing call in between.
  EXPECT_EQ(view.StyleHistory(),
            (std::vector<FormStyle>{FormStyle::SystemStayOnTop, FormStyle::StayOnTop,
                                    FormStyle::SystemStayOnTop}));
  EXPECT_EQ(view.ProcessMessagesCalls(), 1);

  view.UserFires(Ctl::OnTop, Event::Click);  // unchecked: the click leaves the style alone
  const auto before = view.StyleHistory().size();
  form.ClickHostChart();
  EXPECT_EQ(view.StyleHistory().size(), before);
  // Unchecked, the click changes no style and makes no further message-processing call.
  EXPECT_EQ(view.ProcessMessagesCalls(), 1);
}

TEST_F(HostWindow, OddClientSizesTruncateTheHalves) {
  desk().processes->push_back({77, "Brellvox.exe"});
  desk().windows[10] = Win{77, true, 0, 0, {0, 0}, {3, 1}};
  desk().z_order.push_back(10);
  form.ClickHostChart();
  // Size 3 × 1 gives halves 1 and 0.
  EXPECT_EQ(desk().log[4], "cursor 1,0");
}

}  // namespace
}  // namespace vx_test
