// Instrument codes in the host's ANSI code page: the CSV file that a code names, and the centre
// showing a code from a datagram as text while it stores and looks up its parameters under the
// code's bytes, which are the library's keys. A stand-in code page takes the system's place.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/contract.h"
#include "common/ini_file.h"
#include "control_centre/centre.h"
#include "control_centre/centre_routines.h"
#include "control_centre/editing.h"
#include "control_centre/listener.h"
#include "formula_library/csv_import.h"
#include "formula_library/zero_point.h"
#include "geometry/dat_file.h"
#include "platform/fs.h"
#include "platform/host_text.h"
#include "tests/platform/host_text/fake_code_page.h"
#include "tests/support/fake_centre_system.h"
#include "tests/support/fake_centre_view.h"
#include "tests/support/fake_env.h"
#include "tests/support/request_builder.h"
#include "tests/support/trace_env.h"

namespace vx_test {
namespace {

using vx_test::FakeCodePage;

const std::string kZhong = "\xD6\xD0.SH";  // the code's bytes: "ÖÐ.SH" in 1252, "中.SH" in GBK

// ---- the CSV file of ExtData_IMPORT2 ----

class CsvFileName : public ::testing::Test {
 protected:
  CsvFileName() {
    rb.SetBarCount(1);
    bars.assign(1 + vx_test::kGuardElements, vorlix::TBar{});
    bars[0].Time = vx_test::TimeOfBar(2023, 8, 14);
    rb.req().Bars = bars.data();
    rb.req().Param1 = nullptr;
  }
  // Writes a file of the data folder, its name given as UTF-8 as it stands on the disk.
  void WriteCsv(const std::string& name, const std::string& text) {
    platform::CreateDirectories(env.Folder() + "data");
    platform::ReplaceFileAtomically(Data(name), text);
  }
  std::string Data(const std::string& name) {
    return env.Folder() + "data" + platform::PathSeparator() + name;
  }
  int Import(const std::string& code) {
    rb.SetCode(code);
    return vorlix::ExtDataImport2(env, rb.get());
  }

  vx_test::WithCodePage<vx_test::TraceEnv> env;
  vx_test::RequestBuilder rb;
  std::vector<vorlix::TBar> bars;
};

TEST_F(CsvFileName, TheCodeIsReadInTheHostsCodePage) {
  const struct {
    const char* page;
    std::string code;  // the host's bytes
    const char* file;  // the file on the disk
  } cases[] = {
      {"1252", kZhong, "ÖÐ.SH.csv"},
      {"GBK", kZhong, "中.SH.csv"},
      // The trail byte 5C of a double-byte character is no path separator.
      {"GBK", "\x81\x5C.SH", "乗.SH.csv"},
  };
  float value = 1.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.file);
    env.page = std::string(c.page) == "GBK" ? FakeCodePage::Gbk() : FakeCodePage::Latin1();
    WriteCsv(c.file, "d,c\n2023/08/14," + std::to_string(value) + "\n");
    EXPECT_EQ(Import(c.code), 1);
    EXPECT_EQ(rb.Results(), std::vector<float>{value});
    env.Drain();
    platform::RemoveFile(Data(c.file));
    value += 1.0f;
  }
}

TEST_F(CsvFileName, TextsNameTheFileWithTheCodesOwnBytes) {
  EXPECT_EQ(Import(kZhong), -1);
  EXPECT_EQ(env.Drain().back(), Data(kZhong + ".csv") + " NNNNNNOOOOTTTT found\r\n");
  // A real separator or ".." is still refused, in any code page.
  env.page = FakeCodePage::Gbk();
  for (const std::string code : {"\xD6\xD0\\x", "\xD6\xD0/..", "..\\\xD6\xD0"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Import(code), -1);
    EXPECT_EQ(env.Drain().back(), "Pr_ID refused as a file name: " + code + "\r\n");
  }
}

// The system's context names the file through the system's conversion: natively the code's bytes
// as they are, on Windows the code read in the process's ANSI code page.
TEST(CsvFileNameOfTheSystem, TheSystemsConversionNamesTheFile) {
  vx_test::TraceEnv env;
  vx_test::RequestBuilder rb(1, kZhong);
  std::vector<vorlix::TBar> bars(1 + vx_test::kGuardElements);
  bars[0].Time = vx_test::TimeOfBar(2023, 8, 14);
  rb.req().Bars = bars.data();
  rb.req().Param1 = nullptr;
  platform::CreateDirectories(env.Folder() + "data");
  platform::ReplaceFileAtomically(
      env.Folder() + "data" + platform::PathSeparator() + platform::AnsiToUtf8(kZhong) + ".csv",
      "d,c\n2023/08/14,4\n");
  EXPECT_EQ(vorlix::ExtDataImport2(env, rb.get()), 1);
  EXPECT_EQ(rb.Results(), std::vector<float>{4.0f});
}

// ---- the centre: shown as text, stored under the host's bytes ----

struct Page {
  const char* name;
  FakeCodePage page;
  std::string chars;  // how the window shows the bytes D6 D0
};

void PrintTo(const Page& page, std::ostream* os) { *os << page.name; }

class CentreCodes : public ::testing::TestWithParam<Page> {
 protected:
  CentreCodes() : env_("Orvantis.exe") {
    env_.page = GetParam().page;
    form_ = std::make_unique<centre::TForm1>(env_, view_, system_);
    view_.Start(*form_);
    view_.ClearBoxes();
  }
  ~CentreCodes() override { form_.reset(); }

  // How the window shows the code kZhong.
  static std::string Shown() { return GetParam().chars + ".SH"; }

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
  ASSERT_EQ(vorlix::SetZeroP(env_, rb.get()), 1);
  rb.param1()[0] = -2;
  ASSERT_EQ(vorlix::SetZeroPShift(env_, rb.get()), 1);

  view_.SetCurrentTab(centre::Tab::VorlixDLL);
  Arrive("VorlixDLL", kZhong + "_6\r\n");
  EXPECT_EQ(Text(centre::Ctl::txtPr_ID), Shown());
  EXPECT_EQ(Text(centre::Ctl::Label15), "日线");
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

  EXPECT_EQ(Dat(common::kZeroPointFile, common::kZeroPointSection, kZhong), "250314.0930");
  EXPECT_EQ(Dat(common::kShiftFile, common::kShiftSection, "\xD6\xD0_6.SH"), "5");
  EXPECT_EQ(Dat(common::kZeroPointFile, common::kZeroPointSection, Shown()), "<none>");

  vx_test::RequestBuilder rb = Request();
  ASSERT_EQ(vorlix::GetZeroP(env_, rb.get()), 1);
  EXPECT_EQ(rb.Results(), (std::vector<float>{0, 250314, 930}));
  ASSERT_EQ(vorlix::GetZeroPShift(env_, rb.get()), 1);
  EXPECT_EQ(rb.Results(), (std::vector<float>{0, 5, 0}));
}

TEST_P(CentreCodes, DayCutEntriesUseTheCodesBytes) {
  view_.SetCurrentTab(centre::Tab::DayCut_Time);
  Arrive("DayCutSorvane", kZhong);
  EXPECT_EQ(Text(centre::Ctl::txtPr_ID), Shown());
  EXPECT_EQ(Text(centre::Ctl::lblZeroPoint1), "原点未设置");

  view_.SetText(centre::Ctl::dayCut_Rate, "0.5");
  view_.SetChecked(centre::Ctl::showPrice_SW, true);
  view_.SetDateTime(centre::Ctl::zeroPoint1, {2025, 3, 14});
  view_.UserFires(centre::Ctl::upDateDAY_SorvaneP, centre::Event::Click);
  EXPECT_EQ(Text(centre::Ctl::showMsgline), Shown() + " 数据保存成功！");
  EXPECT_EQ(common::FindIniValue(FileText(common::kDayCutDateFile), "DayCutSorvane", kZhong),
            "250314");
  EXPECT_EQ(common::FindIniValue(FileText(common::kDayCutRateFile), "DayCutSorvane", kZhong),
            "0.5,ON,1.1,0.9");

  Arrive("DayCutSorvane", kZhong);
  EXPECT_EQ(Text(centre::Ctl::lblZeroPoint1), "25/03/14");
  EXPECT_EQ(Text(centre::Ctl::lbldayCut_Rate), "0.5");

  view_.QueueAnswer(true);
  view_.UserFires(centre::Ctl::DelOnDAYSorvane, centre::Event::Click);
  EXPECT_EQ(view_.Boxes().back().text, "你想删除这条记录？ " + Shown());
  EXPECT_EQ(common::FindIniValue(FileText(common::kDayCutDateFile), "DayCutSorvane", kZhong),
            std::nullopt);
  EXPECT_EQ(common::FindIniValue(FileText(common::kDayCutRateFile), "DayCutSorvane", kZhong),
            std::nullopt);
}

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
  for (const centre::Ctl button : {centre::Ctl::btnZeroPointSave, centre::Ctl::btnZP_shift_Save}) {
    view.SetText(centre::Ctl::msg10, "");
    view.UserFires(button, centre::Event::Click);
    EXPECT_EQ(view.Text(centre::Ctl::msg10), centre::kBadKeyMessage);
  }
  view.SetCurrentTab(centre::Tab::DayCut_Time);
  view.SetText(centre::Ctl::dayCut_Rate, "1");
  view.UserFires(centre::Ctl::upDateDAY_SorvaneP, centre::Event::Click);
  EXPECT_EQ(view.Text(centre::Ctl::showMsgline), centre::kBadKeyMessage);
  view.ClearBoxes();
  view.SetText(centre::Ctl::showMsgline, "");
  view.QueueAnswer(true);
  view.UserFires(centre::Ctl::DelOnDAYSorvane, centre::Event::Click);
  EXPECT_TRUE(view.Boxes().empty());  // refused before the question
  EXPECT_EQ(view.Text(centre::Ctl::showMsgline), centre::kBadKeyMessage);
  EXPECT_EQ(view.Text(centre::Ctl::txtPr_ID), "中.SH");
  for (const char* file : {common::kZeroPointFile, common::kShiftFile, common::kDayCutDateFile,
                           common::kDayCutRateFile}) {
    EXPECT_FALSE(platform::FileExists(common::DataFilePath(env, file))) << file;
  }
}

}  // namespace
}  // namespace vx_test
