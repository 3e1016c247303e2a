/*
 * Tests the free routines of the control centre (text validators, data-file paths, time values and
 * registry helpers), then drives a TForm1 built on a fake view, system and environment. A code
 * travels from a datagram to the window and from the window into the data files, and each scenario
 * runs under a cp1252 page and a GBK page. The window holds converted text while the files hold
 * the host's bytes, so the library's Get calls in the same folder must find exactly what the
 * centre saved. A last test shows that a typed code the page cannot encode is refused before any
 * file is created.
 */
#include "control_centre/centre_routines.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/contract.h"
#include "common/ini_file.h"
#include "control_centre/centre.h"
#include "control_centre/editing.h"
#include "control_centre/listener.h"
#include "formula_library/zero_point.h"
#include "geometry/dat_file.h"
#include "platform/fs.h"
#include "platform/host_text.h"
#include "tests/support/fake_centre_system.h"
#include "tests/support/fake_centre_view.h"
#include "tests/support/fake_code_page.h"
#include "tests/support/fake_env.h"
#include "tests/support/request_builder.h"

namespace vx_test {
namespace {

using namespace centre;

TEST(Validators, DecimalSignedAndIntegerTexts) {
  struct Case {
    const char* text;
    bool decimal, signed_int, integer;
  };
  // Columns: IsDecimalText, IsSignedIntegerText, IsIntegerText. Decimal accepts digits and dots in
  // any count, so "1.2.3" and "." pass, but it takes no sign. Signed accepts digits and minus
  // signs anywhere, as in "12-", "--5" and a bare "-", but no plus sign. Integer needs an optional
  // sign then digits that fit int32, so "2147483648" fails and "-2147483648" passes.
  const Case cases[] = {
      {"1.5", true, false, false},        {"0.01", true, false, false},
      {"1.2.3", true, false, false},      {".", true, false, false},
      {"", false, false, false},          {"1,5", false, false, false},
      {"-1", false, true, true},          {"1e5", false, false, false},
      {"-12", false, true, true},         {"12", true, true, true},
      {"12-", false, true, false},        {"--5", false, true, false},
      {"-", false, true, false},          {"+1", false, false, true},
      {"1.0", true, false, false},        {"1 2", false, false, false},
      {"600000", true, true, true},       {"-7", false, true, true},
      {"2147483647", true, true, true},   {"2147483648", true, true, false},
      {"-2147483648", false, true, true}, {"-2147483649", false, true, false},
      {"12a", false, false, false},       {" 12", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsDecimalText(c.text), c.decimal);
    EXPECT_EQ(IsSignedIntegerText(c.text), c.signed_int);
    EXPECT_EQ(IsIntegerText(c.text), c.integer);
  }
}

TEST(Routines, DataPathAndTimeValue) {
  vx_test::FakeEnv env("Orvantis.exe");
  // The program folder comes from the environment. Data files sit in its vorlixDB subfolder,
  // joined with the platform's path separator.
  EXPECT_EQ(common::ProgramFolder(env), env.Folder());
  EXPECT_EQ(common::DataFilePath(env, "OrvantisCFG.ini"),
            env.Folder() + "vorlixDB" + platform::PathSeparator() + "OrvantisCFG.ini");

  // Local wall-clock time taken as UTC, milliseconds dropped.
  EXPECT_EQ(TimeValue({1970, 1, 1, 0, 0, 0, 999}), 0);
  // The 250 ms are dropped: 2025-03-14 09:30:15, counted as UTC, is 1741944615 seconds.
  EXPECT_EQ(TimeValue({2025, 3, 14, 9, 30, 15, 250}), 1741944615);
  env.clock_.now = {2000, 2, 29, 23, 59, 59, 500};
  // The current time is read from the environment's clock, so setting clock_.now fixes the text.
  // The leap-day second 2000-02-29 23:59:59 gives 951868799.
  EXPECT_EQ(CurrentTimeValueText(env), "951868799");
}

TEST(Routines, RegistryWritesAndDeletesNeverReportFailures) {
  vx_test::FakeEnv env("Orvantis.exe");
  const std::string key = common::RegistryKeyPath(env);
  WriteRegString(env, "RunID", "42");
  EXPECT_EQ(env.registry_.Get(key, "RunID"), "42");
  DeleteRegValue(env, "RunID");
  EXPECT_FALSE(env.registry_.Has(key, "RunID"));
  // The value is already gone here, and a second delete is expected to pass quietly.
  DeleteRegValue(env, "RunID");  // missing: no error

  env.registry_.fail_writes = true;
  // The fake registry now refuses writes. WriteRegString swallows the failure, so the value
  // deleted above stays absent.
  EXPECT_NO_THROW(WriteRegString(env, "RunID", "43"));
  EXPECT_FALSE(env.registry_.Has(key, "RunID"));
}

// ---- CodeKey through the window: a code shown as text, stored under the host's bytes ----
// The instrument codes of the charting host are bytes in its ANSI code page; a stand-in code page
// takes the system's place. The library's calls in the same folder read what the centre stored.

using vx_test::FakeCodePage;

const std::string kZhong = "\xD6\xD0.SH";  // the code's bytes: "ÖÐ.SH" in 1252, "中.SH" in GBK

// One code-page scenario. name labels the test instance, page replaces the system code page, and
// chars is the text the window must show for the code's first two bytes.
struct Page {
  const char* name;
  FakeCodePage page;
  std::string chars;  // how the window shows the bytes D6 D0
};

// Lets gtest print a Page parameter by its name in failure output rather than as raw bytes.
void PrintTo(const Page& page, std::ostream* os) { *os << page.name; }

class CentreCodes : public ::testing::TestWithParam<Page> {
 protected:
  // The code page is set on the environment before the form is built, so the form converts codes
  // under that page from the start. The boxes left by starting are cleared, so each test sees only
  // its own.
  CentreCodes() : env_("Orvantis.exe") {
    env_.page = GetParam().page;
    form_ = std::make_unique<centre::TForm1>(env_, view_, system_);
    view_.Start(*form_);
    view_.ClearBoxes();
  }
  // The form is released first, while the view, system and environment it was built on still
  // exist.
  ~CentreCodes() override { form_.reset(); }

  // How the window shows the code kZhong.
  static std::string Shown() { return GetParam().chars + ".SH"; }

  // Builds the datagram as run id, section, then "Pr_ID=" and the field. It uses the form's own
  // run id, because a datagram with another run id is dropped. It is queued and the receive event
  // is fired so that the form reads it at once.
  void Arrive(const std::string& section, const std::string& field) {
    system_.listener.Queue(form_->RunID() + ":" + section + ":Pr_ID=" + field);
    view_.UserFires(centre::Ctl::LUDPComponent1, centre::Event::Receive);
  }
  std::string Text(centre::Ctl c) { return view_.Text(c); }
  std::string Path(const char* file) { return common::DataFilePath(env_, file); }
  std::string FileText(const char* file) { return vx_test::ReadFile(Path(file)); }
  std::string Dat(const char* file, const char* section, const std::string& key) {
    return TDatFile(Path(file)).ReadString(section, key, "<none>");
  }

  // The library's side, in the same folder: the calls the host makes with the code's bytes.
  vx_test::RequestBuilder Request(int data_type = 8) {
    // A library-side request with the code's bytes and, by default, data type 8. That type maps to
    // the suffix "_6", the same suffix the datagrams carry.
    vx_test::RequestBuilder rb(3, kZhong);
    rb.req().DataType = data_type;
    return rb;
  }

  vx_test::WithCodePage<vx_test::FakeEnv> env_;
  vx_test::FakeCentreView view_;
  vx_test::FakeCentreSystem system_;
  std::unique_ptr<centre::TForm1> form_;
};

TEST_P(CentreCodes, DatagramShowsTheCodeAndTheLibrarysEntries) {
  vx_test::RequestBuilder rb = Request();
  rb.param1()[0] = 250314;
  rb.param2()[0] = 930;
  // The library stores the zero point 250314 with 930, then the shift -2, under the code's bytes.
  // Both calls must report 1 before the window reads them.
  ASSERT_EQ(vorlix::SetZeroP(env_, rb.get()), 1);
  rb.param1()[0] = -2;
  ASSERT_EQ(vorlix::SetZeroPShift(env_, rb.get()), 1);

  view_.SetCurrentTab(centre::Tab::VorlixDLL);
  // The datagram carries the raw bytes plus "_6". The window shows the bytes converted by the
  // page, with the suffix split off to choose the period label.
  Arrive("VorlixDLL", kZhong + "_6\r\n");
  EXPECT_EQ(Text(centre::Ctl::txtPr_ID), Shown());
  EXPECT_EQ(Text(centre::Ctl::Label15), "日线");
  // The zero point is shown exactly as the library stored it, 250314 and 930 joined by a dot. It
  // lacks the four-digit time that a save from the window writes ("250314.0930" below).
  EXPECT_EQ(Text(centre::Ctl::lbl_ZeroPoint_DT), "250314.930");
  EXPECT_EQ(Text(centre::Ctl::lblShift), "-2");
  EXPECT_EQ(Text(centre::Ctl::msg10), "");

  // A code without "." is reported as text too.
  rb.SetCode("\xD6\xD0");
  rb.param1()[0] = 250314;
  ASSERT_EQ(vorlix::SetZeroP(env_, rb.get()), 1);
  Arrive("VorlixDLL", "\xD6\xD0_6\r\n");
  EXPECT_EQ(Text(centre::Ctl::msg10), "Pr_ID异常：" + GetParam().chars + "_6");
}

TEST_P(CentreCodes, SavedZeroPointAndShiftAreTheOnesTheLibraryReads) {
  view_.SetCurrentTab(centre::Tab::VorlixDLL);
  Arrive("VorlixDLL", kZhong + "_6\r\n");
  // What the window holds is text, whether it came from the datagram or was typed.
  view_.SetText(centre::Ctl::txtPr_ID, Shown());
  view_.SetDateTime(centre::Ctl::zpDateTime_dll, {2025, 3, 14, 9, 30});
  view_.UserFires(centre::Ctl::btnZeroPointSave, centre::Event::Click);
  view_.SetText(centre::Ctl::txtShift, "5");
  view_.UserFires(centre::Ctl::btnZP_shift_Save, centre::Event::Click);
  EXPECT_EQ(Text(centre::Ctl::msg10), "原点偏移 保存成功！");

  // Saved entries are keyed by the code's bytes, not by the shown text. The zero point sits under
  // kZhong as "250314.0930", and the shift under the bytes with "_6" put before the dot. The shown
  // text names no entry.
  EXPECT_EQ(Dat(common::kZeroPointFile, common::kZeroPointSection, kZhong), "250314.0930");
  EXPECT_EQ(Dat(common::kShiftFile, common::kShiftSection, "\xD6\xD0_6.SH"), "5");
  EXPECT_EQ(Dat(common::kZeroPointFile, common::kZeroPointSection, Shown()), "<none>");

  vx_test::RequestBuilder rb = Request();
  // Reading the same entries back through the library gives the zero point's two parts, then the
  // shift 5 that the window saved.
  ASSERT_EQ(vorlix::GetZeroP(env_, rb.get()), 1);
  EXPECT_EQ(rb.Results(), (std::vector<float>{0, 250314, 930}));
  ASSERT_EQ(vorlix::GetZeroPShift(env_, rb.get()), 1);
  EXPECT_EQ(rb.Results(), (std::vector<float>{0, 5, 0}));
}

TEST_P(CentreCodes, DayCutEntriesUseTheCodesBytes) {
  view_.SetCurrentTab(centre::Tab::DayCut_Time);
  // Day-cut datagrams carry the bare code with no period suffix. With nothing stored yet, the date
  // label shows its not-set caption.
  Arrive("DayCutSorvane", kZhong);
  EXPECT_EQ(Text(centre::Ctl::txtPr_ID), Shown());
  EXPECT_EQ(Text(centre::Ctl::lblZeroPoint1), "原点未设置");

  view_.SetText(centre::Ctl::dayCut_Rate, "0.5");
  view_.SetChecked(centre::Ctl::showPrice_SW, true);
  view_.SetDateTime(centre::Ctl::zeroPoint1, {2025, 3, 14});
  view_.UserFires(centre::Ctl::upDateDAY_SorvaneP, centre::Event::Click);
  EXPECT_EQ(Text(centre::Ctl::showMsgline), Shown() + " 数据保存成功！");
  // Both day-cut files hold the entry under the code's bytes: the date as YYMMDD, and the rate
  // line as rate, switch state, then 1.1 and 0.9.
  EXPECT_EQ(common::FindIniValue(FileText(common::kDayCutDateFile), "DayCutSorvane", kZhong),
            "250314");
  EXPECT_EQ(common::FindIniValue(FileText(common::kDayCutRateFile), "DayCutSorvane", kZhong),
            "0.5,ON,1.1,0.9");

  Arrive("DayCutSorvane", kZhong);
  // The next datagram reads the saved values back, with the date shown as YY/MM/DD.
  EXPECT_EQ(Text(centre::Ctl::lblZeroPoint1), "25/03/14");
  EXPECT_EQ(Text(centre::Ctl::lbldayCut_Rate), "0.5");

  view_.QueueAnswer(true);
  view_.UserFires(centre::Ctl::DelOnDAYSorvane, centre::Event::Click);
  // Before deleting, the form asks a question that quotes the shown text. After the yes, the entry
  // is gone from both files.
  EXPECT_EQ(view_.Boxes().back().text, "你想删除这条记录？ " + Shown());
  EXPECT_EQ(common::FindIniValue(FileText(common::kDayCutDateFile), "DayCutSorvane", kZhong),
            std::nullopt);
  EXPECT_EQ(common::FindIniValue(FileText(common::kDayCutRateFile), "DayCutSorvane", kZhong),
            std::nullopt);
}

// The name generator labels each instance by its Page, so the two runs appear as cp1252 and gbk.
INSTANTIATE_TEST_SUITE_P(CodePages, CentreCodes,
                         ::testing::Values(Page{"cp1252", FakeCodePage::Latin1(), "ÖÐ"},
                                           Page{"gbk", FakeCodePage::Gbk(), "中"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A code typed that the host's code page cannot write names no key of the library: refused.
TEST(CentreCodesRefused, TextTheHostCannotWrite) {
  vx_test::WithCodePage<vx_test::FakeEnv> env("Orvantis.exe");
  vx_test::FakeCentreView view;
  vx_test::FakeCentreSystem system;
  centre::TForm1 form(env, view, system);
  view.Start(form);
  view.SetText(centre::Ctl::txtPr_ID, "中.SH");  // not in code page 1252

  view.SetCurrentTab(centre::Tab::VorlixDLL);
  // Both saves on the second tab refuse the code. msg10 is emptied first so that each click's own
  // message is the one checked.
  for (const centre::Ctl button : {centre::Ctl::btnZeroPointSave, centre::Ctl::btnZP_shift_Save}) {
    view.SetText(centre::Ctl::msg10, "");
    view.UserFires(button, centre::Event::Click);
    EXPECT_EQ(view.Text(centre::Ctl::msg10), centre::kBadKeyMessage);
  }
  view.SetCurrentTab(centre::Tab::DayCut_Time);
  view.SetText(centre::Ctl::dayCut_Rate, "1");
  view.UserFires(centre::Ctl::upDateDAY_SorvaneP, centre::Event::Click);
  EXPECT_EQ(view.Text(centre::Ctl::showMsgline), centre::kBadKeyMessage);
  // The boxes and the message line are cleared so that the delete is judged on its own: it must
  // refuse before asking anything.
  view.ClearBoxes();
  view.SetText(centre::Ctl::showMsgline, "");
  view.QueueAnswer(true);
  view.UserFires(centre::Ctl::DelOnDAYSorvane, centre::Event::Click);
  EXPECT_TRUE(view.Boxes().empty());  // refused before the question
  EXPECT_EQ(view.Text(centre::Ctl::showMsgline), centre::kBadKeyMessage);
  // The refused text stays in the field, whereas a completed delete empties it.
  EXPECT_EQ(view.Text(centre::Ctl::txtPr_ID), "中.SH");
  for (const char* file : {common::kZeroPointFile, common::kShiftFile, common::kDayCutDateFile,
                           common::kDayCutRateFile}) {
    // No refused action may have created any of the four data files.
    EXPECT_FALSE(platform::FileExists(common::DataFilePath(env, file))) << file;
  }
}

}  // namespace
}  // namespace vx_test
