// The UDP listener of TForm1 (listener.cpp): period names and the captions of stored day-cut
// values, and what each datagram shows on the window, what is dropped, and a socket error.
#include "control_centre/listener.h"

#include <gtest/gtest.h>

#include <string>

#include "common/chart_period.h"
#include "control_centre/editing.h"
#include "tests/control_centre/form_fixture.h"

namespace vx_test {
namespace {

using namespace centre;

TEST(PeriodName, EverySuffixAndTheRest) {
  const struct {
    const char* suffix;
    const char* name;
  } cases[] = {
      {"_1", "1分钟"}, {"_2", "5分钟"}, {"_3", "15分钟"}, {"_4", "30分钟"}, {"_5", "60分钟"},
      {"_6", "日线"},  {"_7", "周线"},  {"_8", "月线"},   {"_9", "年线"},   {"_0", "分笔"},
      {"SH", "多日"},  {"_a", "多日"},  {"", "多日"},     {"_10", "多日"},  {"_6 ", "多日"},
  };
  // Only "_0" to "_9" as the whole text have their own names. An empty text, a longer suffix or a
  // trailing space gets the same fallback name as "SH".
  for (const auto& c : cases) EXPECT_EQ(common::PeriodName(c.suffix), c.name) << c.suffix;
}

TEST(DayCutCaptions, Rate) {
  const struct {
    const char* value;
    const char* rate;
    const char* sw;
  } rates[] = {
      {"0.1,ON,1.1,0.9", "0.1", "ON"},
      {"2,OFF,1.1,0.9", "2", "OFF"},
      {"5", "0", "OFF"},
      {"", "0", "OFF"},
      {"7,on", "7", "OFF"},
      {"7,ON", "7", "ON"},
      {"7,", "7", "OFF"},
      {",ON", "", "ON"},
      {"7,ON ,x", "7", "OFF"},
  };
  for (const auto& r : rates) {
    // The rate is the first comma field, and the switch is ON only for a second field of exactly
    // "ON". A value with no comma gives rate "0". So "5" shows "0" while ",ON" shows an empty
    // rate. "on" and "ON " count as OFF.
    const RateCaptions c = RateCaptionsOf(r.value);
    EXPECT_EQ(c.rate, r.rate) << r.value;
    EXPECT_EQ(c.price_switch, r.sw) << r.value;
  }
}

// ---- on the window ----

TEST_F(FormTest, VorlixDatagramShowsTheStoredZeroPointAndShift) {
  {
    // The inner block ends these TDatFile objects before any datagram arrives.
    TDatFile z(Path(common::kZeroPointFile));
    z.WriteString(common::kZeroPointSection, "600000.SH", "250314.0930");
    TDatFile s(Path(common::kShiftFile));
    // Shift keys carry the period suffix before the dot, so "600000_6.SH" is the daily entry. The
    // plain "600000.SH" value of 99 is never shown.
    s.WriteString(common::kShiftSection, "600000_6.SH", "-3");
    s.WriteString(common::kShiftSection, "600000_5.SH", "7");
    s.WriteString(common::kShiftSection, "600000.SH", "99");
  }
  ShowTab(Tab::VorlixDLL);
  ASSERT_EQ(form_->CurrentSection(), "VorlixDLL");
  view_.SetText(Ctl::msg10, "old");
  // "600000.SH_6" splits into the code "600000.SH" and the suffix "_6". The zero point is looked
  // up by code, and the shift by code with the suffix inserted.
  ArriveForVorlix("600000.SH_6");
  EXPECT_EQ(Text(Ctl::txtPr_ID), "600000.SH");
  EXPECT_EQ(Text(Ctl::Label15), "日线");
  EXPECT_EQ(form_->PeriodSuffix(), "_6");
  EXPECT_EQ(Text(Ctl::lbl_ZeroPoint_DT), "250314.0930");
  EXPECT_EQ(Text(Ctl::lblShift), "-3");
  // A well-formed identifier clears the earlier message.
  EXPECT_EQ(Text(Ctl::msg10), "");
  EXPECT_EQ(view_.ColorOf(Ctl::zpDateTime_dll), kDefaultColor);
  // Only the stored values are shown; the inputs keep theirs.
  EXPECT_EQ(Text(Ctl::txtShift), "");
  EXPECT_EQ(view_.DateTime(Ctl::zpDateTime_dll), DesignDateTime(Ctl::zpDateTime_dll));

  ArriveForVorlix("600000.SH_5");
  EXPECT_EQ(Text(Ctl::Label15), "60分钟");
  EXPECT_EQ(Text(Ctl::lblShift), "7");
  ArriveForVorlix("600000.SH_2");
  EXPECT_EQ(Text(Ctl::Label15), "5分钟");
  // No "_2" shift is stored, so the shift label shows the not-found message, while the zero point
  // is still shown.
  EXPECT_EQ(Text(Ctl::lblShift), "原点 偏移数据 未找到！");
  EXPECT_EQ(Text(Ctl::lbl_ZeroPoint_DT), "250314.0930");
}

TEST_F(FormTest, VorlixDatagramWithNothingStored) {
  ShowTab(Tab::VorlixDLL);
  view_.SetText(Ctl::lblShift, "old");
  ArriveForVorlix("000001.SZ_0");
  EXPECT_EQ(Text(Ctl::txtPr_ID), "000001.SZ");
  EXPECT_EQ(Text(Ctl::Label15), "分笔");
  EXPECT_EQ(Text(Ctl::lbl_ZeroPoint_DT), "原点数据未找到！");
  EXPECT_EQ(Text(Ctl::lblShift), "");
  // A missing zero point also highlights the date input.
  EXPECT_EQ(view_.ColorOf(Ctl::zpDateTime_dll), kZeroPointHighlight);
}

TEST_F(FormTest, VorlixDatagramWithoutSuffixOrDot) {
  {
    TDatFile z(Path(common::kZeroPointFile));
    z.WriteString(common::kZeroPointSection, "600000.", "1");
    z.WriteString(common::kZeroPointSection, "ABC", "2");
  }
  ShowTab(Tab::VorlixDLL);
  ArriveForVorlix("600000.SH");  // the last two characters are taken as the suffix
  EXPECT_EQ(Text(Ctl::txtPr_ID), "600000.");
  EXPECT_EQ(form_->PeriodSuffix(), "SH");
  EXPECT_EQ(Text(Ctl::Label15), "多日");
  EXPECT_EQ(Text(Ctl::lbl_ZeroPoint_DT), "1");

  ArriveForVorlix("ABC_6");
  EXPECT_EQ(Text(Ctl::txtPr_ID), "ABC");
  EXPECT_EQ(Text(Ctl::lbl_ZeroPoint_DT), "2");
  // "ABC_6" has no dot. The code is still looked up and found, but the message line reports the
  // identifier and no shift key can be formed.
  EXPECT_EQ(Text(Ctl::msg10), "Pr_ID异常：ABC_6");
  EXPECT_EQ(Text(Ctl::lblShift), "原点 偏移数据 未找到！");
}

TEST_F(FormTest, DatagramsOfAnotherRunOrSectionOrSyncOffAreDropped) {
  ShowTab(Tab::VorlixDLL);
  // These are another run's id, another section, a value without "Pr_ID=", and text without
  // separators.
  const std::string others[] = {
      "1:VorlixDLL:Pr_ID=600000.SH_6\r\n",
      run_ + ":DayCutSorvane:Pr_ID=600000.SH",
      run_ + ":VorlixDLL:600000.SH_6",
      "garbage",
  };
  for (const auto& d : others) {
    Arrive(d);
    // Each dropped datagram is still read off the listener, so nothing stays pending.
    EXPECT_EQ(system_.listener.Pending(), 0u) << d;
    // "txtPr_ID" is the box's design-time text, which shows it was never written.
    EXPECT_EQ(Text(Ctl::txtPr_ID), "txtPr_ID") << d;
    EXPECT_EQ(Text(Ctl::Label15), "") << d;
  }
  // A receive event with nothing pending changes nothing.
  view_.UserFires(Ctl::LUDPComponent1, Event::Receive);
  EXPECT_EQ(Text(Ctl::txtPr_ID), "txtPr_ID");

  // The day-cut tab ignores the second tab's datagrams.
  ShowTab(Tab::DayCut_Time);
  ArriveForVorlix("600000.SH_6");
  EXPECT_EQ(Text(Ctl::txtPr_ID), "txtPr_ID");
  EXPECT_EQ(form_->PeriodSuffix(), "");

  // Sync off: datagrams are read and dropped; after switching it on again only new ones count.
  view_.UserToggles(Ctl::listenUDP);
  ASSERT_FALSE(view_.Checked(Ctl::listenUDP));
  ArriveForDayCut("600000.SH");
  EXPECT_EQ(system_.listener.Pending(), 0u);
  EXPECT_EQ(Text(Ctl::txtPr_ID), "txtPr_ID");
  // The day-cut label keeps its "-" design text while sync is off.
  EXPECT_EQ(Text(Ctl::lblZeroPoint1), "-");
  view_.UserToggles(Ctl::listenUDP);
  // After sync is switched back on, the datagram dropped earlier is not replayed.
  view_.UserFires(Ctl::LUDPComponent1, Event::Receive);
  EXPECT_EQ(Text(Ctl::txtPr_ID), "txtPr_ID");
  ArriveForDayCut("000002.SZ");
  EXPECT_EQ(Text(Ctl::txtPr_ID), "000002.SZ");
}

TEST_F(FormTest, DayCutDatagramShowsTheStoredValues) {
  // The rate file's section and first key are lowercase, yet "A.SH" finds them, so these lookups
  // ignore case. "B.SH" has an empty date, and "D.SH" exists only under another section.
  WriteFile(common::kDayCutDateFile, "[DayCutSorvane]\nA.SH=250314\nB.SH=\nC.SH=250314\n");
  WriteFile(common::kDayCutRateFile,
            "[daycutsorvane]\na.sh=0.1,ON,1.1,0.9\nB.SH=2,OFF,1.1,0.9\nC.SH=5\n"
            "[Other]\nD.SH=3,ON,1.1,0.9\n");
  const struct {
    const char* code;
    const char* date;
    const char* rate;
    const char* sw;
  } cases[] = {
      {"A.SH", "25/03/14", "0.1", "ON"},
      {"B.SH", "原点未设置", "2", "OFF"},
      {"C.SH", "25/03/14", "0", "OFF"},
      {"D.SH", "原点未设置", "0", "OFF"},
  };
  for (const auto& c : cases) {
    view_.SetText(Ctl::showMsgline, "old");
    // The leading space and trailing line break around the code are trimmed.
    ArriveForDayCut(std::string(" ") + c.code + "\r\n");
    EXPECT_EQ(Text(Ctl::txtPr_ID), c.code);
    EXPECT_EQ(Text(Ctl::lblZeroPoint1), c.date) << c.code;
    EXPECT_EQ(Text(Ctl::lbldayCut_Rate), c.rate) << c.code;
    EXPECT_EQ(Text(Ctl::lblShowPrice_SW), c.sw) << c.code;
    EXPECT_EQ(Text(Ctl::showMsgline), "");
  }
  // The inputs are not touched.
  EXPECT_EQ(Text(Ctl::dayCut_Rate), "1");
  EXPECT_TRUE(view_.Checked(Ctl::showPrice_SW));
}

TEST_F(FormTest, SocketErrorCleansUpAndEndsWithOne) {
  const std::string key = common::RegistryKeyPath(env_);
  ASSERT_TRUE(env_.registry_.Has(key, "UDP_Port"));
  ASSERT_NE(FileText(kConfigIniName).find("UDP_Port="), std::string::npos);
  try {
    // A socket error ends the program by throwing ProgramEnded carrying exit code 1.
    view_.UserFires(Ctl::LUDPComponent1, Event::Error);
    FAIL() << "the program goes on";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.exit_code, 1);
  }
  // Only "UDP_Port" is removed, from both the registry and the config file, and the other stored
  // values stay.
  EXPECT_FALSE(env_.registry_.Has(key, "UDP_Port"));
  EXPECT_TRUE(env_.registry_.Has(key, "Pr_ID_Port"));
  EXPECT_TRUE(env_.registry_.Has(key, "ServiceStatus"));
  EXPECT_EQ(FileText(kConfigIniName).find("UDP_Port"), std::string::npos);
  ASSERT_EQ(view_.Boxes().size(), 1u);
  EXPECT_EQ(view_.Boxes()[0].text,
            "warning:和Brellvox通讯的接口被占用,为修正问题CFG已经更新，本程序将关闭，请重新运行！");
}

}  // namespace
}  // namespace vx_test
