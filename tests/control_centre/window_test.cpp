/*
 * Tests the centre's form against fake environment, view and system objects. The fixture builds a
 * TForm1 wired to them. Tests fire user events through the view or call handlers directly, then
 * read back texts, check states, window style, alpha and the form's current section. The window
 * design table check is repeated here.
 */
#include <gtest/gtest.h>

#include "control_centre/centre.h"
#include "control_centre/window_design.h"
#include "tests/support/fake_centre_system.h"
#include "tests/support/fake_centre_view.h"
#include "tests/support/fake_env.h"

namespace vx_test {
namespace {

using namespace centre;

// Each test gets fresh fakes and a fresh form; the form is declared last, so it is built after the
// three objects it is given and destroyed before them.
class Window : public ::testing::Test {
 protected:
  vx_test::FakeEnv env{"Orvantis.exe"};
  vx_test::FakeCentreView view;
  vx_test::FakeCentreSystem sys;
  TForm1 form{env, view, sys};
};

// The same checks as the design test: entries ordered by id, and a sample of places, captions and
// flags.
TEST(WindowDesign, EveryComponentInOrderWithItsPlaceAndCaption) {
  const auto design = WindowDesign();
  ASSERT_EQ(static_cast<int>(design.size()), kCtlCount);
  for (int i = 0; i < kCtlCount; ++i) {
    EXPECT_EQ(static_cast<int>(design[i].id), i) << CtlName(static_cast<Ctl>(i));
  }
  struct Case {
    Ctl c;
    Ctl parent;
    int x, y, w, h;
    const char* text;
  };
  const Case cases[] = {
      {Ctl::Form, Ctl::Form, 0, 0, 584, 429, "Orvantis"},
      {Ctl::listenUDP, Ctl::Form, 24, 8, 90, 21, "与Brellvox同步"},
      {Ctl::txtPr_ID, Ctl::Form, 256, 8, 80, 25, "txtPr_ID"},
      {Ctl::VorlixTab, Ctl::Form, 13, 56, 557, 326, ""},
      {Ctl::TrackBar1, Ctl::Form, 88, 384, 100, 17, ""},
      {Ctl::DayCut_Time, Ctl::VorlixTab, 0, 0, 549, 296, "DAY_Sorvane"},
      {Ctl::VorlixDLL, Ctl::VorlixTab, 0, 0, 549, 296, "VorlixDLL"},
      {Ctl::Label4, Ctl::DayCut_Time, 128, 80, 0, 0, "——————"},
      {Ctl::showPrice_SW, Ctl::DayCut_Time, 288, 116, 43, 25, "ON"},
      {Ctl::Label26, Ctl::DayCut_Time, 40, 200, 376, 17,
       "表示把 当前价格 X 缩放倍数 放到九方图中，常用0.01、0.1、10、100"},
      {Ctl::lbl_ZeroPoint_DT, Ctl::Panel1, 106, 22, 0, 0, ""},
      {Ctl::zpDateTime_dll, Ctl::VorlixDLL, 272, 96, 136, 25, ""},
      {Ctl::lblShift, Ctl::Panel2, 102, 15, 0, 0, ""},
      {Ctl::msg10, Ctl::VorlixDLL, 52, 243, 0, 0, " "},
      {Ctl::OnTop, Ctl::Config, 0, 0, 0, 0, "置顶显示"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CtlName(c.c));
    const auto& d = DesignOf(c.c);
    EXPECT_EQ(d.parent, c.parent);
    EXPECT_EQ(d.x, c.x);
    EXPECT_EQ(d.y, c.y);
    EXPECT_EQ(d.w, c.w);
    EXPECT_EQ(d.h, c.h);
    EXPECT_STREQ(d.text, c.text);
  }
  EXPECT_EQ(std::string(DesignOf(Ctl::Label4).text).size(), 18u);  // six U+2014
  EXPECT_TRUE(DesignOf(Ctl::listenUDP).checked);
  EXPECT_TRUE(DesignOf(Ctl::showPrice_SW).checked);
  EXPECT_FALSE(DesignOf(Ctl::OnTop).checked);
  EXPECT_TRUE(DesignOf(Ctl::lblZeroPoint1).bold);
  EXPECT_TRUE(DesignOf(Ctl::lbldayCut_Rate).bold);
  EXPECT_EQ(DesignOf(Ctl::zpDateTime_dll).color, Rgb(248, 74, 24));
  EXPECT_EQ(DesignOf(Ctl::showMsgline).color, Rgb(49, 255, 255));
  EXPECT_EQ(DesignDateTime(Ctl::zeroPoint1), (platform::LocalTime{2020, 9, 16}));
  EXPECT_EQ(DesignDateTime(Ctl::zpDateTime_dll), (platform::LocalTime{2026, 5, 9, 14, 13}));
}

// Showing the form and then its first page sets the title and the section. After that, each tab
// switch on its own changes the section. The first tab's section name differs from that page's
// caption.
TEST_F(Window, ShowAppendsVersionAndTabsSetTheCurrentSection) {
  EXPECT_EQ(form.CurrentSection(), "");
  view.UserFires(Ctl::Form, Event::Show);
  view.UserFires(Ctl::DayCut_Time, Event::Show);  // the page shown at start
  EXPECT_EQ(view.Text(Ctl::Form), "Orvantis Preview    Ver 3.8.1.30");
  EXPECT_EQ(form.CurrentSection(), "DayCutSorvane");
  view.SetCurrentTab(Tab::VorlixDLL);
  EXPECT_EQ(form.CurrentSection(), "VorlixDLL");
  view.SetCurrentTab(Tab::DayCut_Time);
  EXPECT_EQ(form.CurrentSection(), "DayCutSorvane");
}

// Calling a handler directly sets the section to the handler's name. While listenUDP is checked
// (its design default), the code edit's design text is emptied. Once it is unchecked, a typed code
// survives the next handler.
TEST_F(Window, UnwiredSectionHandlersEmptyTheCodeOnlyWhileSynchronised) {
  form.ZP_RA_Cut_PriceShow();
  EXPECT_EQ(form.CurrentSection(), "ZP_RA_Cut_Price");
  EXPECT_EQ(view.Text(Ctl::txtPr_ID), "");
  view.SetText(Ctl::txtPr_ID, "600000.SH");
  view.SetChecked(Ctl::listenUDP, false);
  form.ZP_RA_Cut_TimeShow();
  EXPECT_EQ(form.CurrentSection(), "ZP_RA_Cut_Time");
  EXPECT_EQ(view.Text(Ctl::txtPr_ID), "600000.SH");
}

// Each click on OnTop flips its check mark and leaves Normal behind. The style alternates between
// the system-wide and the plain stay-on-top style, starting with the system-wide one.
TEST_F(Window, StayOnTopAlternatesBetweenItsTwoMeanings) {
  EXPECT_EQ(view.Style(), FormStyle::Normal);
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

// Positions from 190 to 255 pass through to the alpha unchanged, and blending is on after any
// move.
TEST_F(Window, TrackBarDrivesTheAlphaValueWithinItsRange) {
  for (int pos : {190, 230, 255}) {
    view.UserMovesTrackBar(pos);
    EXPECT_EQ(view.Alpha(), pos);
  }
  view.UserMovesTrackBar(100);  // the bar stops at its minimum
  EXPECT_EQ(view.Alpha(), 190);
  EXPECT_TRUE(view.AlphaBlendOn());
}

// The toggle's caption follows its state however that state changes: a user toggle from the
// checked default gives OFF, and SetChecked gives ON again.
TEST_F(Window, ToggleCaptionFollowsUserAndProgramChanges) {
  view.UserToggles(Ctl::showPrice_SW);
  EXPECT_EQ(view.Text(Ctl::showPrice_SW), "OFF");
  view.SetChecked(Ctl::showPrice_SW, true);  // as the copy handler does
  EXPECT_EQ(view.Text(Ctl::showPrice_SW), "ON");
}

TEST_F(Window, AboutBoxShowsItsTwoLines) {
  view.UserFires(Ctl::versionInfo, Event::Click);
  // Both lines are one string joined by CR LF, so exactly one message box is expected.
  EXPECT_EQ(
      view.MessageTexts(),
      std::vector<std::string>{
          "本软件包括OrvantisV*.exe和vorlixdll_V*.dll系列应用程序和动态库\r\n（*为版本数字）"});
}

// Fires events whose handlers do nothing, then compares every control's text and check state with
// an untouched view. It also checks that no message box appeared and no section was chosen.
TEST_F(Window, HandlersThatDoNothingChangeNothing) {
  const std::pair<Ctl, Event> events[] = {
      {Ctl::Label6, Event::Click},      {Ctl::txtPr_ID, Event::Change},
      {Ctl::VorlixTab, Event::Change},  {Ctl::Label2, Event::Click},
      {Ctl::zeroPoint1, Event::Change}, {Ctl::dayCut_Rate, Event::Change},
      {Ctl::showMsgline, Event::Click}, {Ctl::Config, Event::Click},
      {Ctl::Label13, Event::Click},     {Ctl::Form, Event::Timer}};
  // A view that no form was built on is the baseline, so the comparison also requires that
  // building the form left texts and checks as a fresh view has them.
  vx_test::FakeCentreView reference;
  for (const auto& [c, e] : events) view.UserFires(c, e);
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
