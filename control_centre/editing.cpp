// Parameter editing and saving: the save, copy, delete and exit-check handlers of TForm1, and
// the texts they store.

#include "control_centre/editing.h"

#include <chrono>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "common/contract.h"
#include "common/ini_file.h"
#include "common/shift_key.h"
#include "control_centre/centre.h"
#include "control_centre/centre_routines.h"
#include "control_centre/day_cut_date_caption.h"
#include "geometry/dat_file.h"
#include "geometry/square.h"
#include "platform/fs.h"

namespace centre {

namespace {

inline constexpr char kRefusedRate[] = "请输入 价格缩放倍数";
inline constexpr char kRefusedCode[] = "请输入 品种（Pr_ID）： ";
inline constexpr char kSavedDayCut[] = " 数据保存成功！";
inline constexpr char kDayCutNotSaved[] = " 数据保存失败！";
inline constexpr char kRateNotNumber[] = "价格缩放倍数： 必须输入数字";
inline constexpr char kSavedZeroPoint[] = "原点保存成功！";
inline constexpr char kZeroPointNotSaved[] = "原点保存失败！";
inline constexpr char kSavedShift[] = "原点偏移 保存成功！";
inline constexpr char kShiftNotSaved[] = "原点偏移 保存失败！";
inline constexpr char kShiftNotInteger[] = "偏移值： 必须输入正负的整数";
inline constexpr char kDeleteCaption[] = "Warning!!!";
inline constexpr char kDeleteQuestion[] = "你想删除这条记录？ ";

// The check before anything is written: a key or value that would change what the file
// means is refused with a message in the tab's message line and the focus on the edit.
bool Storable(CentreView& view, Ctl message_line, bool key_ok, Ctl key_edit, std::string_view value,
              Ctl value_edit) {
  if (!key_ok) {
    view.SetFocus(key_edit);
    view.SetText(message_line, kBadKeyMessage);
    return false;
  }
  if (!common::IsStorableValue(value)) {
    view.SetFocus(value_edit);
    view.SetText(message_line, kBadValueMessage);
    return false;
  }
  return true;
}

// A save that a file refused (one that could not be read, a failed replace, a full disk): the
// refusal takes the message line's place of any earlier success, and a box says which file it
// was, that nothing was saved and why trying again may help.
void ShowRefusedFile(CentreView& view, const std::string& path, const char* nothing_done) {
  view.ShowError("文件 " + path + " 无法读写，" + nothing_done +
                 "\n可能有其他程序正在占用该文件，请稍后重试！");
}

void ReportRefusedSave(CentreView& view, Ctl message_line, const std::string& refusal,
                       const std::string& path) {
  view.SetText(message_line, refusal);
  ShowRefusedFile(view, path, "数据未保存！");
}

// Applies `change` to the INI file `first`, then to `second`, as one step: both files are read
// first, and one that could not be read stops the change before either is written; when `second`
// cannot be saved, `first` gets back the bytes it had (or is removed again when it was missing),
// so that a refusal leaves both files as they were. Throws what the refusing file threw, with
// `refusing` pointing at that file's path.
template <typename Change>
void ChangeBoth(const std::string& first, const std::string& second, const std::string*& refusing,
                Change&& change) {
  refusing = &first;
  std::string had;
  const platform::FileRead first_read = platform::ReadFileContents(first, had);
  if (first_read == platform::FileRead::Failed) {
    throw std::system_error(std::make_error_code(std::errc::io_error),
                            "INI file " + first + " could not be read");
  }
  common::IniFile first_ini(first);
  first_ini.RequireSaveable();
  refusing = &second;
  common::IniFile second_ini(second);
  second_ini.RequireSaveable();
  refusing = &first;
  change(first_ini);
  refusing = &second;
  try {
    change(second_ini);
  } catch (...) {
    try {
      if (first_read == platform::FileRead::Read) {
        platform::ReplaceFileAtomically(first, had);
      } else {
        platform::RemoveFile(first);
      }
    } catch (const std::exception&) {
      // The first file keeps the change; the refusal of the second is what is reported.
    }
    throw;
  }
}

}  // namespace

void TForm1::upDateDAY_SorvanePClick() {
  const std::string rate = FView.Text(Ctl::dayCut_Rate);
  if (rate.empty()) {
    FView.SetFocus(Ctl::dayCut_Rate);
    FView.SetText(Ctl::showMsgline, kRefusedRate);
    return;
  }
  const std::string code = FView.Text(Ctl::txtPr_ID);
  if (code.empty()) {
    FView.SetFocus(Ctl::txtPr_ID);
    FView.SetText(Ctl::showMsgline, kRefusedCode);
    return;
  }
  const std::optional<std::string> key = CodeKey(FEnv, code);
  if (!Storable(FView, Ctl::showMsgline, key && common::IniFile::IsSafeKey(*key), Ctl::txtPr_ID,
                rate, Ctl::dayCut_Rate)) {
    return;
  }
  const bool on = FView.Checked(Ctl::showPrice_SW);
  const std::string rates_path = common::DataFilePath(FEnv, common::kDayCutRateFile);
  const std::string dates_path = common::DataFilePath(FEnv, common::kDayCutDateFile);
  const std::string* file = &rates_path;  // the file of the step under way
  try {
    const std::string rate_text = common::DayCutRateText(rate, on);
    const std::string date_text = common::DayCutDateText(FView.DateTime(Ctl::zeroPoint1));
    ChangeBoth(rates_path, dates_path, file, [&](common::IniFile& ini) {
      ini.WriteString(FCurrentSection, *key, ini.Path() == rates_path ? rate_text : date_text);
    });
  } catch (const std::exception&) {
    ReportRefusedSave(FView, Ctl::showMsgline, code + kDayCutNotSaved, *file);
    return;
  }
  FView.SetText(Ctl::showMsgline, code + kSavedDayCut);
  ClickHostChart();
}

void TForm1::btnZeroPointSaveClick() {
  const std::string value = common::ZeroPointText(FView.DateTime(Ctl::zpDateTime_dll));
  const std::optional<std::string> key = CodeKey(FEnv, FView.Text(Ctl::txtPr_ID));
  if (!Storable(FView, Ctl::msg10, key && common::IsStorableKey(*key), Ctl::txtPr_ID, value,
                Ctl::zpDateTime_dll)) {
    return;
  }
  const std::string path = common::DataFilePath(FEnv, common::kZeroPointFile);
  try {
    TDatFile(path).WriteString(common::kZeroPointSection, *key, value);
  } catch (const std::exception&) {
    ReportRefusedSave(FView, Ctl::msg10, kZeroPointNotSaved, path);
    return;
  }
  ClickHostChart();
  FView.SetText(Ctl::msg10, kSavedZeroPoint);
}

void TForm1::btnZP_shift_SaveClick() {
  const std::optional<std::string> code = CodeKey(FEnv, FView.Text(Ctl::txtPr_ID));
  const std::string key = code ? common::ShiftKey(*code, FPeriodSuffix) : std::string();
  const std::string value = FView.Text(Ctl::txtShift);
  if (!Storable(FView, Ctl::msg10, code && common::IsStorableKey(key), Ctl::txtPr_ID, value,
                Ctl::txtShift)) {
    return;
  }
  const std::string path = common::DataFilePath(FEnv, common::kShiftFile);
  try {
    TDatFile(path).WriteString(common::kShiftSection, key, value);
  } catch (const std::exception&) {
    ReportRefusedSave(FView, Ctl::msg10, kShiftNotSaved, path);
    return;
  }
  ClickHostChart();
  FView.SetText(Ctl::msg10, kSavedShift);
}

void TForm1::btnCopyDataClick() {
  const std::string date = FView.Text(Ctl::lblZeroPoint1);
  if (date != kDayCutDateNotShown && date != kDayCutDateNotSet) {
    FView.SetDateTime(Ctl::zeroPoint1, ParseShownDayCutDate(date, FView.DateTime(Ctl::zeroPoint1)));
  }
  FView.SetChecked(Ctl::showPrice_SW, FView.Text(Ctl::lblShowPrice_SW) == "ON");
  const std::string rate = FView.Text(Ctl::lbldayCut_Rate);
  if (rate != "-") FView.SetText(Ctl::dayCut_Rate, rate);
}

void TForm1::dayCut_RateExit() {
  if (IsDecimalText(FView.Text(Ctl::dayCut_Rate))) {
    FView.SetText(Ctl::showMsgline, "");
  } else {
    FView.SetFocus(Ctl::dayCut_Rate);
    FView.SetText(Ctl::showMsgline, kRateNotNumber);
  }
}

void TForm1::txtShiftExit() {
  if (IsSignedIntegerText(FView.Text(Ctl::txtShift))) {
    FView.SetText(Ctl::msg10, "");
  } else {
    FView.SetFocus(Ctl::txtShift);
    FView.SetText(Ctl::msg10, kShiftNotInteger);
  }
}

namespace {

// What every delete asks first: a code, and the user's Yes. The key of the shown code, or nullopt
// when nothing is to be deleted; a code that no INI file can hold as a key is refused with the
// message instead of asking.
std::optional<std::string> ConfirmDelete(platform::Env& env, CentreView& view,
                                         const std::string& code, Ctl message_line) {
  if (code.empty()) return std::nullopt;
  std::optional<std::string> key = CodeKey(env, code);
  if (!key || !common::IniFile::IsSafeKey(*key)) {
    view.SetFocus(Ctl::txtPr_ID);
    view.SetText(message_line, kBadKeyMessage);
    return std::nullopt;
  }
  if (!view.AskYesNo(kDeleteCaption, kDeleteQuestion + code)) return std::nullopt;
  return key;
}

}  // namespace

void TForm1::DelOnDAYSorvaneClick() {
  const std::optional<std::string> key =
      ConfirmDelete(FEnv, FView, FView.Text(Ctl::txtPr_ID), Ctl::showMsgline);
  if (!key) return;
  const std::string dates_path = common::DataFilePath(FEnv, common::kDayCutDateFile);
  const std::string rates_path = common::DataFilePath(FEnv, common::kDayCutRateFile);
  const std::string* file = &dates_path;  // the file of the step under way
  try {
    ChangeBoth(dates_path, rates_path, file,
               [&](common::IniFile& ini) { ini.DeleteKey(FCurrentSection, *key); });
  } catch (const std::exception&) {
    ShowRefusedFile(FView, *file, "记录未删除！");
    return;
  }
  FView.SetText(Ctl::txtPr_ID, "");
}

void TForm1::DeLClick() {
  const Ctl line = FCurrentSection == common::kTagVorlixDll ? Ctl::msg10 : Ctl::showMsgline;
  const std::optional<std::string> key =
      ConfirmDelete(FEnv, FView, FView.Text(Ctl::txtPr_ID), line);
  if (!key) return;
  common::IniFile(common::DataFilePath(FEnv, common::kRotationFile))
      .DeleteKey(FCurrentSection, *key);
}

void TForm1::Button7Click() { DeLClick(); }

void TForm1::Button9Click() { DeLClick(); }

void TForm1::Button1Click() { TDatFile store(common::DataFilePath(FEnv, common::kZeroPointFile)); }

void TForm1::Button3Click() {
  using namespace std::chrono;
  const platform::LocalTime t = FView.DateTime(Ctl::zeroPoint1);
  const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)},
                            day{static_cast<unsigned>(t.day)}};
  TCircle circle;
  const int32_t n = TCircle::DateToDayNumber(date);
  constexpr int32_t kRing = 16;
  constexpr int32_t kCells = 1089;  // the square of ring 16: 33 * 33
  std::vector<bool> marked(kCells + 1, false);
  for (int32_t start : {n, n + 365}) {
    for (int32_t v : circle.DiagonalNumbers(start, kRing)) {
      if (v >= 1 && v <= kCells) marked[v] = true;
    }
  }
  std::string text;
  for (int32_t v = 1; v <= kCells; ++v) {
    if (marked[v]) text += std::to_string(v) + " ";
  }
  (void)text;  // computed and not shown anywhere
}

}  // namespace centre
