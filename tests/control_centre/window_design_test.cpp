/*
 * Checks the window design table: one entry per control in enum order, and for a sample of
 * controls their parent, position, size, caption, check state, boldness, colour and design-time
 * date values.
 */
#include "control_centre/window_design.h"

#include <gtest/gtest.h>

#include <string>

namespace vx_test {
namespace {

using namespace centre;

TEST(WindowDesign, EveryComponentInOrderWithItsPlaceAndCaption) {
  const auto design = WindowDesign();
  // The size must match before the loop, since the loop reads design[i] up to kCtlCount-1; ASSERT
  // ends the test rather than reading past the end.
  ASSERT_EQ(static_cast<int>(design.size()), kCtlCount);
  for (int i = 0; i < kCtlCount; ++i) {
    // Entry i must carry id i; the streamed name points at the first entry that is out of order.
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
    // The six expectations below do not name the control, so the trace adds its name to each
    // failure.
    SCOPED_TRACE(CtlName(c.c));
    const auto& d = DesignOf(c.c);
    EXPECT_EQ(d.parent, c.parent);
    EXPECT_EQ(d.x, c.x);
    EXPECT_EQ(d.y, c.y);
    EXPECT_EQ(d.w, c.w);
    EXPECT_EQ(d.h, c.h);
    EXPECT_STREQ(d.text, c.text);
  }
  // The byte count shows the caption is held as UTF-8: six three-byte dashes make 18 bytes.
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

}  // namespace
}  // namespace vx_test
