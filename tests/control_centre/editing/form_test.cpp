// The listener and the editing handlers of TForm1 on a fake window, a fake system and a
// temporary program folder: what each datagram shows, what each save writes where, and what is
// refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "common/contract.h"
#include "control_centre/centre.h"
#include "control_centre/centre_routines.h"
#include "control_centre/editing.h"
#include "geometry/dat_file.h"
#include "platform/fs.h"
#include "tests/support/fake_centre_system.h"
#include "tests/support/fake_centre_view.h"
#include "tests/support/fake_env.h"

namespace vx_test {
namespace {

using namespace centre;

using vx_test::ProgramEnded;

// The host executable's name as the fake process list reports it.
constexpr char kHostExe[] = "Brellvox.exe";
constexpr WindowId kHostWindow = 0x700;

class FormTest : public ::testing::Test {
 protected:
  // The form is started on the view and its start-up boxes are cleared. run_ keeps the form's run
  // id so that datagrams built here are accepted.
  FormTest() : env_("Orvantis.exe") {
    form_ = std::make_unique<TForm1>(env_, view_, system_);
    view_.Start(*form_);
    view_.ClearBoxes();
    run_ = form_->RunID();
  }

  // A running host with one visible main window, so that a save's double click can be seen.
  void StartHost() {
    // Process 4242 owns the visible window kHostWindow, which is the only window in the z-order,
    // so a save can find it and its click shows in the log.
    auto& d = system_.desktop;
    d.processes = std::vector<ProcessEntry>{{4242, kHostExe}};
    d.windows[kHostWindow] = {4242, true, 0, 0, {100, 100}, {800, 600}};
    d.z_order = {kHostWindow};
  }
  // Counts log entries that begin with "clicks"; rfind at position 0 works as a prefix test.
  int HostClicks() const {
    const auto& log = system_.desktop.log;
    return static_cast<int>(std::count_if(
        log.begin(), log.end(), [](const std::string& s) { return s.rfind("clicks", 0) == 0; }));
  }

  void ShowTab(Tab tab) { view_.SetCurrentTab(tab); }

  // One datagram arriving: queued on the listener, then its receive event.
  void Arrive(const std::string& datagram) {
    system_.listener.Queue(datagram);
    view_.UserFires(Ctl::LUDPComponent1, Event::Receive);
  }
  void ArriveForVorlix(const std::string& field) {
    // Second-tab datagrams end in CRLF, which the form has to trim before it splits off the
    // suffix.
    Arrive(run_ + ":VorlixDLL:Pr_ID=" + field + "\r\n");
  }
  void ArriveForDayCut(const std::string& code) { Arrive(run_ + ":DayCutSorvane:Pr_ID=" + code); }

  std::string Path(const char* file) { return DataFilePath(env_, file); }
  std::string Dat(const char* file, const char* section, const std::string& key) {
    return TDatFile(Path(file)).ReadString(section, key, "<none>");
  }
  // The file's text with the line ends of this platform's INI writer made "\n".
  std::string FileText(const char* file) {
    std::string text;
    platform::ReadWholeFile(Path(file), text);
    // Removing every '\r' makes the expected texts independent of line-end style.
    std::erase(text, '\r');
    return text;
  }
  void WriteFile(const char* file, const std::string& text) {
    platform::ReplaceFileAtomically(Path(file), text);
  }
  std::string Text(Ctl c) { return view_.Text(c); }
  // The non-empty lines of a text, each followed by "|".
  static std::string Lines(const std::string& text) {
    std::string out, line;
    // The extra newline flushes the last line, and empty lines are skipped: "a\n\nb" gives "a|b|".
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

  vx_test::FakeEnv env_;
  vx_test::FakeCentreView view_;
  vx_test::FakeCentreSystem system_;
  std::unique_ptr<TForm1> form_;
  std::string run_;
};

// ---- the listener ----

TEST_F(FormTest, VorlixDatagramShowsTheStoredZeroPointAndShift) {
  {
    // The writers live in a block so that they are destroyed before any datagram makes the form
    // read the files.
    TDatFile z(Path(common::kZeroPointFile));
    z.WriteString(common::kZeroPointSection, "600000.SH", "250314.0930");
    TDatFile s(Path(common::kShiftFile));
    // Shift entries carry the suffix before the dot. The plain key "600000.SH" (99) is never used
    // for a shift lookup, as the "_2" case below shows.
    s.WriteString(common::kShiftSection, "600000_6.SH", "-3");
    s.WriteString(common::kShiftSection, "600000_5.SH", "7");
    s.WriteString(common::kShiftSection, "600000.SH", "99");
  }
  ShowTab(Tab::VorlixDLL);
  ASSERT_EQ(form_->CurrentSection(), "VorlixDLL");
  view_.SetText(Ctl::msg10, "old");
  // The last two characters, "_6", are split off as the period suffix, and the rest is the code.
  ArriveForVorlix("600000.SH_6");
  EXPECT_EQ(Text(Ctl::txtPr_ID), "600000.SH");
  EXPECT_EQ(Text(Ctl::Label15), "日线");
  EXPECT_EQ(form_->PeriodSuffix(), "_6");
  EXPECT_EQ(Text(Ctl::lbl_ZeroPoint_DT), "250314.0930");
  EXPECT_EQ(Text(Ctl::lblShift), "-3");
  EXPECT_EQ(Text(Ctl::msg10), "");
  // With a zero point stored, the picker keeps its default colour, and the inputs below keep their
  // own values.
  EXPECT_EQ(view_.ColorOf(Ctl::zpDateTime_dll), kDefaultColor);
  // Only the stored values are shown; the inputs keep theirs.
  EXPECT_EQ(Text(Ctl::txtShift), "");
  EXPECT_EQ(view_.DateTime(Ctl::zpDateTime_dll), DesignDateTime(Ctl::zpDateTime_dll));

  ArriveForVorlix("600000.SH_5");
  // Suffix "_5" selects the key 600000_5.SH and its own period label.
  EXPECT_EQ(Text(Ctl::Label15), "60分钟");
  EXPECT_EQ(Text(Ctl::lblShift), "7");
  ArriveForVorlix("600000.SH_2");
  EXPECT_EQ(Text(Ctl::Label15), "5分钟");
  // There is no 600000_2.SH entry, so the shift label shows not-found. The zero point is keyed
  // without a suffix and stays the same.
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
  // With no zero point, the shift label is emptied rather than showing not-found, and the picker
  // is highlighted.
  EXPECT_EQ(Text(Ctl::lblShift), "");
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
  // The code becomes "600000." and the suffix "SH", which still maps to a period label.
  EXPECT_EQ(Text(Ctl::txtPr_ID), "600000.");
  EXPECT_EQ(form_->PeriodSuffix(), "SH");
  EXPECT_EQ(Text(Ctl::Label15), "多日");
  EXPECT_EQ(Text(Ctl::lbl_ZeroPoint_DT), "1");

  ArriveForVorlix("ABC_6");
  EXPECT_EQ(Text(Ctl::txtPr_ID), "ABC");
  EXPECT_EQ(Text(Ctl::lbl_ZeroPoint_DT), "2");
  // A code with no dot is still looked up as is, but it is flagged in msg10. ShiftKey leaves it
  // unchanged, and no shift is stored under "ABC".
  EXPECT_EQ(Text(Ctl::msg10), "Pr_ID异常：ABC_6");
  EXPECT_EQ(Text(Ctl::lblShift), "原点 偏移数据 未找到！");
}

TEST_F(FormTest, DatagramsOfAnotherRunOrSectionOrSyncOffAreDropped) {
  ShowTab(Tab::VorlixDLL);
  // Dropped in turn: another run id, a section other than the shown tab's, a field without
  // "Pr_ID=", and text with no fields at all.
  const std::string others[] = {
      "1:VorlixDLL:Pr_ID=600000.SH_6\r\n",
      run_ + ":DayCutSorvane:Pr_ID=600000.SH",
      run_ + ":VorlixDLL:600000.SH_6",
      "garbage",
  };
  for (const auto& d : others) {
    Arrive(d);
    // Each dropped datagram is still taken off the listener.
    EXPECT_EQ(system_.listener.Pending(), 0u) << d;
    // txtPr_ID keeps its design-time text, the control's own name.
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
  EXPECT_EQ(Text(Ctl::lblZeroPoint1), "-");
  view_.UserToggles(Ctl::listenUDP);
  view_.UserFires(Ctl::LUDPComponent1, Event::Receive);
  EXPECT_EQ(Text(Ctl::txtPr_ID), "txtPr_ID");
  ArriveForDayCut("000002.SZ");
  EXPECT_EQ(Text(Ctl::txtPr_ID), "000002.SZ");
}

TEST_F(FormTest, DayCutDatagramShowsTheStoredValues) {
  // The rate file's section and key differ in case from the lookup and still match. C.SH's
  // one-field rate line shows like a missing entry, as does D.SH, which sits in another section.
  // B.SH's empty date shows the not-set caption.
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
    // The code arrives with a leading space and a CRLF, and both are trimmed before display and
    // lookup.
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
  const std::string key = RegistryKeyPath(env_);
  // Start-up has published UDP_Port in both the registry and the INI file.
  ASSERT_TRUE(env_.registry_.Has(key, "UDP_Port"));
  ASSERT_NE(FileText(kConfigIniName).find("UDP_Port="), std::string::npos);
  try {
    // A socket error ends the program with 1 after removing the UDP port from the registry and the
    // INI file, so that the next start probes a new one. The other values stay.
    view_.UserFires(Ctl::LUDPComponent1, Event::Error);
    FAIL() << "the program goes on";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.exit_code, 1);
  }
  EXPECT_FALSE(env_.registry_.Has(key, "UDP_Port"));
  EXPECT_TRUE(env_.registry_.Has(key, "Pr_ID_Port"));
  EXPECT_TRUE(env_.registry_.Has(key, "ServiceStatus"));
  EXPECT_EQ(FileText(kConfigIniName).find("UDP_Port"), std::string::npos);
  ASSERT_EQ(view_.Boxes().size(), 1u);
  EXPECT_EQ(view_.Boxes()[0].text,
            "warning:和Brellvox通讯的接口被占用,为修正问题CFG已经更新，本程序将关闭，请重新运行！");
}

// ---- the second tab: zero point and shift ----

TEST_F(FormTest, ZeroPointSaveWritesElevenCharactersAndClicksTheHost) {
  StartHost();
  ShowTab(Tab::VorlixDLL);
  view_.SetText(Ctl::txtPr_ID, "600000.SH");
  view_.SetDateTime(Ctl::zpDateTime_dll, {2005, 3, 2, 7, 4, 33, 0});
  view_.UserFires(Ctl::btnZeroPointSave, Event::Click);
  // The picker's 2005-03-02 07:04:33 is saved as YYMMDD.HHMM, eleven characters with zero padding
  // and no seconds: "050302.0704".
  EXPECT_EQ(Dat(common::kZeroPointFile, common::kZeroPointSection, "600000.SH"), "050302.0704");
  EXPECT_EQ(Text(Ctl::msg10), "原点保存成功！");
  // One click entry is logged against the host's window.
  EXPECT_EQ(HostClicks(), 1);
  // The stored-value labels wait for the next datagram.
  EXPECT_EQ(Text(Ctl::lbl_ZeroPoint_DT), "");
  ArriveForVorlix("600000.SH_6");
  EXPECT_EQ(Text(Ctl::lbl_ZeroPoint_DT), "050302.0704");
}

TEST_F(FormTest, ZeroPointSaveBeforeAnyDatagramUsesTheStartText) {
  view_.UserFires(Ctl::btnZeroPointSave, Event::Click);
  // Before any datagram, the save uses whatever txtPr_ID holds (its start text) together with the
  // picker's design value.
  EXPECT_EQ(Dat(common::kZeroPointFile, common::kZeroPointSection, "txtPr_ID"), "260509.1413");
}

TEST_F(FormTest, ShiftKeyFollowsTheLastAcceptedSuffix) {
  ShowTab(Tab::VorlixDLL);
  const struct {
    const char* datagram;  // empty: none before the save
    const char* code;      // typed after the datagram
    const char* key;
  } cases[] = {
      {"", "600000.SH", "600000.SH"},
      {"600000.SH_6", "600000.SH", "600000_6.SH"},
      {"600000.SH_0", "600000.SH", "600000_0.SH"},
      {"600000.SH_9", "ABC", "ABC"},
      {"600000.SH_3", "1.2.3", "1_3.2.3"},
  };
  // The key is the typed code with the last accepted datagram's suffix. Typing replaces the code
  // but keeps the suffix, so "ABC" with "_9" stays "ABC" and "1.2.3" with "_3" becomes "1_3.2.3".
  for (const auto& c : cases) {
    if (*c.datagram) ArriveForVorlix(c.datagram);
    view_.SetText(Ctl::txtPr_ID, c.code);
    view_.SetText(Ctl::txtShift, "1-2");
    // "1-2" passes the exit check, which allows digits and minus signs anywhere.
    view_.UserFires(Ctl::txtShift, Event::Exit);
    EXPECT_EQ(Text(Ctl::msg10), "");
    view_.UserFires(Ctl::btnZP_shift_Save, Event::Click);
    EXPECT_EQ(Dat(common::kShiftFile, common::kShiftSection, c.key), "1-2") << c.key;
    EXPECT_EQ(Text(Ctl::msg10), "原点偏移 保存成功！");
  }
  // An empty shift is saved unchecked.
  view_.SetText(Ctl::txtShift, "");
  view_.UserFires(Ctl::btnZP_shift_Save, Event::Click);
  // An empty shift skips the check and overwrites the last key with an empty value.
  EXPECT_EQ(Dat(common::kShiftFile, common::kShiftSection, "1_3.2.3"), "");
}

TEST_F(FormTest, ExitChecks) {
  const struct {
    const char* text;
    bool ok;
  } shifts[] = {{"-5", true},  {"5-", true},   {"--5", true}, {"1-2", true},
                {"+5", false}, {"1.0", false}, {"", false},   {"1 2", false}};
  // The shift check follows IsSignedIntegerText. A failure shows the message and keeps the focus
  // on txtShift.
  for (const auto& s : shifts) {
    view_.SetText(Ctl::msg10, "x");
    view_.SetFocus(Ctl::Form);
    view_.SetText(Ctl::txtShift, s.text);
    view_.UserFires(Ctl::txtShift, Event::Exit);
    EXPECT_EQ(Text(Ctl::msg10), s.ok ? "" : "偏移值： 必须输入正负的整数") << s.text;
    EXPECT_EQ(view_.Focused(), s.ok ? Ctl::Form : Ctl::txtShift) << s.text;
  }
  const struct {
    const char* text;
    bool ok;
  } rates[] = {{"0.01", true}, {"1.2.3", true}, {".", true}, {"10", true},
               {"-1", false},  {"1,5", false},  {"", false}, {"1e3", false}};
  // The rate check follows IsDecimalText, so only digits and dots pass, in any count. A failure
  // keeps the focus on dayCut_Rate.
  for (const auto& r : rates) {
    view_.SetText(Ctl::showMsgline, "x");
    view_.SetFocus(Ctl::Form);
    view_.SetText(Ctl::dayCut_Rate, r.text);
    view_.UserFires(Ctl::dayCut_Rate, Event::Exit);
    EXPECT_EQ(Text(Ctl::showMsgline), r.ok ? "" : "价格缩放倍数： 必须输入数字") << r.text;
    EXPECT_EQ(view_.Focused(), r.ok ? Ctl::Form : Ctl::dayCut_Rate) << r.text;
  }
}

// ---- the day-cut tab ----

TEST_F(FormTest, DayCutSaveWritesBothFilesAndKeepsOtherEntries) {
  StartHost();
  // The rate file holds a comment, another section and an older entry for the code. The save must
  // replace only that entry.
  WriteFile(common::kDayCutRateFile,
            "; kept\n[Other]\nX=1\n\n[DayCutSorvane]\n600000.SH=9,ON,1.1,0.9\n");
  view_.SetText(Ctl::txtPr_ID, "600000.SH");
  view_.SetText(Ctl::dayCut_Rate, "0.01");
  // Toggling turns the switch off from its design state, and it is stored as OFF.
  view_.UserToggles(Ctl::showPrice_SW);
  ASSERT_EQ(Text(Ctl::showPrice_SW), "OFF");
  view_.SetDateTime(Ctl::zeroPoint1, {2025, 3, 14, 0, 0});
  view_.UserFires(Ctl::upDateDAY_SorvaneP, Event::Click);

  // The date file is created holding only this entry: zeroPoint1's 2025-03-14 as 250314.
  EXPECT_EQ(FileText(common::kDayCutDateFile), "[DayCutSorvane]\n600000.SH=250314\n");
  const std::string rate = FileText(common::kDayCutRateFile);
  // The rate line is rate and switch, followed by 1.1 and 0.9 as in every save shown.
  EXPECT_NE(rate.find("600000.SH=0.01,OFF,1.1,0.9\n"), std::string::npos) << rate;
  EXPECT_NE(rate.find("[Other]\nX=1\n"), std::string::npos) << rate;
  EXPECT_EQ(rate.find("9,ON"), std::string::npos) << rate;
  EXPECT_EQ(Text(Ctl::showMsgline), "600000.SH 数据保存成功！");
  EXPECT_EQ(HostClicks(), 1);
  // The labels keep showing their old values until the next datagram reads the files again.
  EXPECT_EQ(Text(Ctl::lbldayCut_Rate), "-");  // until the next datagram
  ArriveForDayCut("600000.SH");
  EXPECT_EQ(Text(Ctl::lbldayCut_Rate), "0.01");
  EXPECT_EQ(Text(Ctl::lblShowPrice_SW), "OFF");
  EXPECT_EQ(Text(Ctl::lblZeroPoint1), "25/03/14");
}

TEST_F(FormTest, DayCutSaveRefusesAnEmptyRateOrCode) {
  StartHost();
  // The empty rate is checked before the code. Each refusal focuses the field at fault, writes
  // nothing and leaves the host unclicked.
  view_.SetText(Ctl::dayCut_Rate, "");
  view_.UserFires(Ctl::upDateDAY_SorvaneP, Event::Click);
  EXPECT_EQ(Text(Ctl::showMsgline), "请输入 价格缩放倍数");
  EXPECT_EQ(view_.Focused(), Ctl::dayCut_Rate);

  view_.SetText(Ctl::dayCut_Rate, "1");
  view_.SetText(Ctl::txtPr_ID, "");
  view_.UserFires(Ctl::upDateDAY_SorvaneP, Event::Click);
  EXPECT_EQ(Text(Ctl::showMsgline), "请输入 品种（Pr_ID）： ");
  EXPECT_EQ(view_.Focused(), Ctl::txtPr_ID);

  EXPECT_FALSE(platform::FileExists(Path(common::kDayCutDateFile)));
  EXPECT_FALSE(platform::FileExists(Path(common::kDayCutRateFile)));
  EXPECT_EQ(HostClicks(), 0);
}

TEST_F(FormTest, KeysAndValuesThatWouldChangeAFileAreRefused) {
  StartHost();
  // Day-cut tab: code and rate.
  const struct {
    std::string code, rate;
    const char* message;
    Ctl focus;
  } day_cut[] = {
      {"600000.SH\r\n[X]", "1", kBadKeyMessage, Ctl::txtPr_ID},
      {"a=b", "1", kBadKeyMessage, Ctl::txtPr_ID},
      {std::string("a\0b", 3), "1", kBadKeyMessage, Ctl::txtPr_ID},
      {"[DayCutSorvane]", "1", kBadKeyMessage, Ctl::txtPr_ID},
      {" 600000.SH", "1", kBadKeyMessage, Ctl::txtPr_ID},
      {"600000.SH", "1\nB.SH=2", kBadValueMessage, Ctl::dayCut_Rate},
  };
  // Codes that would add a line, a key separator, a NUL, a section header or a leading space are
  // refused with kBadKeyMessage. A rate containing a newline gets kBadValueMessage. Focus goes to
  // the offending field.
  for (const auto& c : day_cut) {
    view_.SetText(Ctl::txtPr_ID, c.code);
    view_.SetText(Ctl::dayCut_Rate, c.rate);
    view_.UserFires(Ctl::upDateDAY_SorvaneP, Event::Click);
    EXPECT_EQ(Text(Ctl::showMsgline), c.message);
    EXPECT_EQ(view_.Focused(), c.focus);
  }
  EXPECT_FALSE(platform::FileExists(Path(common::kDayCutDateFile)));
  EXPECT_FALSE(platform::FileExists(Path(common::kDayCutRateFile)));

  // Second tab: the zero point's code, the shift's key (a suffix from a datagram) and value.
  ShowTab(Tab::VorlixDLL);
  view_.SetText(Ctl::txtPr_ID, "a=b.SH");
  view_.UserFires(Ctl::btnZeroPointSave, Event::Click);
  EXPECT_EQ(Text(Ctl::msg10), kBadKeyMessage);
  view_.UserFires(Ctl::btnZP_shift_Save, Event::Click);
  EXPECT_EQ(Text(Ctl::msg10), kBadKeyMessage);
  // A suffix taken from a datagram is checked too: "=6" makes the shift key bad even with a plain
  // code.
  ArriveForVorlix("600000.SH=6");
  EXPECT_EQ(form_->PeriodSuffix(), "=6");
  view_.SetText(Ctl::txtShift, "5");
  view_.UserFires(Ctl::btnZP_shift_Save, Event::Click);
  EXPECT_EQ(Text(Ctl::msg10), kBadKeyMessage);
  ArriveForVorlix("600000.SH_6");
  // A shift value carrying a line break is refused as a value, with the focus on txtShift.
  view_.SetText(Ctl::txtShift, "5\r\n");
  view_.UserFires(Ctl::btnZP_shift_Save, Event::Click);
  EXPECT_EQ(Text(Ctl::msg10), kBadValueMessage);
  EXPECT_EQ(view_.Focused(), Ctl::txtShift);

  EXPECT_FALSE(platform::FileExists(Path(common::kZeroPointFile)));
  EXPECT_FALSE(platform::FileExists(Path(common::kShiftFile)));
  EXPECT_EQ(HostClicks(), 0);
}

TEST_F(FormTest, CopyBeforeAnyDatagram) {
  // With no datagram yet, copying leaves the picker's date and the typed rate unchanged but turns
  // the switch off.
  const platform::LocalTime date = view_.DateTime(Ctl::zeroPoint1);
  view_.SetText(Ctl::dayCut_Rate, "3");
  view_.UserFires(Ctl::btnCopyData, Event::Click);
  EXPECT_EQ(view_.DateTime(Ctl::zeroPoint1), date);
  EXPECT_EQ(Text(Ctl::dayCut_Rate), "3");
  EXPECT_FALSE(view_.Checked(Ctl::showPrice_SW));
  EXPECT_EQ(Text(Ctl::showPrice_SW), "OFF");
  EXPECT_FALSE(platform::FileExists(Path(common::kDayCutDateFile)));
}

TEST_F(FormTest, CopyAfterDatagrams) {
  WriteFile(common::kDayCutDateFile, "[DayCutSorvane]\nA.SH=250314\n");
  WriteFile(common::kDayCutRateFile, "[DayCutSorvane]\nA.SH=0.1,ON,1.1,0.9\nB.SH=2,OFF,1.1,0.9\n");
  // The picker holds a time of day that the copy must keep.
  view_.SetDateTime(Ctl::zeroPoint1, {2020, 9, 16, 11, 12, 13, 14});
  view_.SetChecked(Ctl::showPrice_SW, false);

  ArriveForDayCut("A.SH");
  view_.UserFires(Ctl::btnCopyData, Event::Click);
  // Only the date comes from the shown "25/03/14"; the time 11:12:13.14 stays.
  EXPECT_EQ(view_.DateTime(Ctl::zeroPoint1), (platform::LocalTime{2025, 3, 14, 11, 12, 13, 14}));
  EXPECT_TRUE(view_.Checked(Ctl::showPrice_SW));
  EXPECT_EQ(Text(Ctl::showPrice_SW), "ON");
  EXPECT_EQ(Text(Ctl::dayCut_Rate), "0.1");

  // No stored date: the picker keeps its date.
  ArriveForDayCut("B.SH");
  ASSERT_EQ(Text(Ctl::lblZeroPoint1), "原点未设置");
  view_.UserFires(Ctl::btnCopyData, Event::Click);
  EXPECT_EQ(view_.DateTime(Ctl::zeroPoint1), (platform::LocalTime{2025, 3, 14, 11, 12, 13, 14}));
  // B.SH's OFF and its rate 2 are still copied.
  EXPECT_FALSE(view_.Checked(Ctl::showPrice_SW));
  EXPECT_EQ(Text(Ctl::dayCut_Rate), "2");
}

TEST_F(FormTest, CopyOfAStoredDateThatIsNoDateRaisesAndCopiesNothingElse) {
  WriteFile(common::kDayCutDateFile, "[DayCutSorvane]\nA.SH=259999\n");
  WriteFile(common::kDayCutRateFile, "[DayCutSorvane]\nA.SH=7,OFF,1.1,0.9\n");
  // The stored 259999 is shown as "25/99/99". Copying it throws invalid_argument before the switch
  // or the rate changes.
  ArriveForDayCut("A.SH");
  ASSERT_EQ(Text(Ctl::lblZeroPoint1), "25/99/99");
  EXPECT_THROW(view_.UserFires(Ctl::btnCopyData, Event::Click), std::invalid_argument);
  EXPECT_TRUE(view_.Checked(Ctl::showPrice_SW));
  EXPECT_EQ(Text(Ctl::dayCut_Rate), "1");
}

TEST_F(FormTest, DeleteAskedYesOrNo) {
  const std::string date = "[DayCutSorvane]\nA.SH=250314\nB.SH=250101\n";
  const std::string rate = "[DayCutSorvane]\nA.SH=0.1,ON,1.1,0.9\n";
  WriteFile(common::kDayCutDateFile, date);
  WriteFile(common::kDayCutRateFile, rate);
  ArriveForDayCut("A.SH");

  // Answering no leaves both files and the code as they were.
  view_.QueueAnswer(false);
  view_.UserFires(Ctl::DelOnDAYSorvane, Event::Click);
  ASSERT_EQ(view_.Boxes().size(), 1u);
  EXPECT_EQ(view_.Boxes()[0].kind, vx_test::FakeCentreView::Box::Kind::Question);
  EXPECT_EQ(view_.Boxes()[0].caption, "Warning!!!");
  EXPECT_EQ(view_.Boxes()[0].text, "你想删除这条记录？ A.SH");
  EXPECT_EQ(FileText(common::kDayCutDateFile), date);
  EXPECT_EQ(FileText(common::kDayCutRateFile), rate);
  EXPECT_EQ(Text(Ctl::txtPr_ID), "A.SH");

  view_.QueueAnswer(true);
  view_.UserFires(Ctl::DelOnDAYSorvane, Event::Click);
  // Yes removes A.SH from both files and empties the code. The labels keep A.SH's values until the
  // next datagram.
  EXPECT_EQ(FileText(common::kDayCutDateFile), "[DayCutSorvane]\nB.SH=250101\n");
  EXPECT_EQ(FileText(common::kDayCutRateFile).find("A.SH"), std::string::npos);
  EXPECT_EQ(Text(Ctl::txtPr_ID), "");
  EXPECT_EQ(Text(Ctl::lblZeroPoint1), "25/03/14");  // until the next datagram
  EXPECT_EQ(Text(Ctl::lbldayCut_Rate), "0.1");

  // An empty code asks nothing.
  view_.ClearBoxes();
  view_.UserFires(Ctl::DelOnDAYSorvane, Event::Click);
  EXPECT_TRUE(view_.Boxes().empty());
}

TEST_F(FormTest, DeleteOfAMissingEntryLeavesTheFilesAlone) {
  // A yes with nothing stored creates neither file but still empties the code.
  view_.SetText(Ctl::txtPr_ID, "Z.SH");
  view_.QueueAnswer(true);
  view_.UserFires(Ctl::DelOnDAYSorvane, Event::Click);
  EXPECT_FALSE(platform::FileExists(Path(common::kDayCutDateFile)));
  EXPECT_FALSE(platform::FileExists(Path(common::kDayCutRateFile)));
  EXPECT_EQ(Text(Ctl::txtPr_ID), "");
}

TEST_F(FormTest, UnwiredHandlers) {
  // A.SH sits in two sections. Each confirmed delete removes it only from the current section, and
  // a refused one changes nothing.
  WriteFile(common::kRotationFile, "[DayCutSorvane]\nA.SH=1\nB.SH=2\n[VorlixDLL]\nA.SH=3\n");
  view_.SetText(Ctl::txtPr_ID, "A.SH");
  view_.QueueAnswer(false);
  form_->DeLClick();
  EXPECT_EQ(FileText(common::kRotationFile),
            "[DayCutSorvane]\nA.SH=1\nB.SH=2\n[VorlixDLL]\nA.SH=3\n");
  view_.QueueAnswer(true);
  form_->Button7Click();
  EXPECT_EQ(Lines(FileText(common::kRotationFile)), "[DayCutSorvane]|B.SH=2|[VorlixDLL]|A.SH=3|");
  // Unlike the day-cut delete, this handler keeps the code.
  EXPECT_EQ(Text(Ctl::txtPr_ID), "A.SH");
  ShowTab(Tab::VorlixDLL);
  view_.QueueAnswer(true);
  form_->Button9Click();
  EXPECT_EQ(FileText(common::kRotationFile).find("A.SH"), std::string::npos);

  // Open and release the zero-point file; compute and drop the day-cut numbers.
  form_->Button1Click();
  // Button1Click leaves no zero-point file behind.
  EXPECT_FALSE(platform::FileExists(Path(common::kZeroPointFile)));
  // Button3Click must not throw for these dates: a plain date, a leap day, a year end and a year
  // start.
  for (platform::LocalTime t :
       {platform::LocalTime{2020, 9, 16}, platform::LocalTime{2024, 2, 29},
        platform::LocalTime{2023, 12, 31}, platform::LocalTime{2023, 1, 1}}) {
    view_.SetDateTime(Ctl::zeroPoint1, t);
    EXPECT_NO_THROW(form_->Button3Click());
  }
}

}  // namespace
}  // namespace vx_test
