// The UDP listener of the centre: the receive and error handlers of TForm1 and the decisions
// behind them.

#include "control_centre/listener.h"

#include <exception>

#include "common/chart_period.h"
#include "common/contract.h"
#include "common/ini_file.h"
#include "common/same_text.h"
#include "common/shift_key.h"
#include "control_centre/centre.h"
#include "control_centre/centre_routines.h"
#include "control_centre/day_cut_date_caption.h"
#include "geometry/dat_file.h"
#include "platform/fs.h"

namespace centre {

RateCaptions RateCaptionsOf(std::string_view value) {
  const auto r = common::ParseDayCutRate(value, common::RateItems::kAtCommas);
  if (!r) return {"0", "OFF"};
  return {r->rate, r->price_on ? "ON" : "OFF"};
}

namespace {

inline constexpr char kZeroPointNotFound[] = "原点数据未找到！";
inline constexpr char kShiftNotFound[] = "原点 偏移数据 未找到！";
inline constexpr char kBadCode[] = "Pr_ID异常：";
inline constexpr char kPortTaken[] =
    "warning:和Brellvox通讯的接口被占用,为修正问题CFG已经更新，本程序将关闭，请重新运行！";

}  // namespace

void TForm1::LUDPComponent1Receive() {
  UdpListener& listener = FSystem.Listener();
  if (!FView.Checked(Ctl::listenUDP)) {
    listener.Read();  // dropped
    return;
  }
  std::string text = listener.Read();
  if (text.empty()) return;
  if (text.size() > UdpListener::kMaxDatagram) text.resize(UdpListener::kMaxDatagram);
  const std::optional<common::Identification> id =
      common::ParseIdentification(text, FRunID, FCurrentSection);
  if (!id) return;

  if (FCurrentSection == common::kTagVorlixDll) {
    // The datagram carries the code in the host's bytes: the window shows it as text, and the
    // lookups use the host's bytes of what the window shows, the keys the library writes.
    FPeriodSuffix = id->suffix;
    FView.SetText(Ctl::txtPr_ID, FEnv.HostTextToUtf8(id->code));
    FView.SetText(Ctl::Label15, std::string(common::PeriodName(FPeriodSuffix)));
    const std::string code = CodeKey(FEnv, FView.Text(Ctl::txtPr_ID)).value_or(id->code);
    const std::string zero_path = common::DataFilePath(FEnv, common::kZeroPointFile);
    const std::string zero = ReadDatFileValue(zero_path, common::kZeroPointSection, code, "");
    FView.SetText(Ctl::msg10, "");
    if (zero.empty()) {
      FView.SetText(Ctl::lbl_ZeroPoint_DT, kZeroPointNotFound);
      FView.SetText(Ctl::lblShift, "");
      return;
    }
    FView.SetColor(Ctl::zpDateTime_dll, kDefaultColor);
    try {
      FView.SetText(Ctl::lbl_ZeroPoint_DT, zero);
    } catch (const std::exception& e) {
      FView.SetText(Ctl::msg10, std::string("error:") + e.what() + "--：" + zero_path);
    }
    std::string key;
    if (code.find('.') != std::string::npos) {
      key = common::ShiftKey(code, FPeriodSuffix);
    } else {
      FView.SetText(Ctl::msg10, kBadCode + FEnv.HostTextToUtf8(id->code + id->suffix));
    }
    const std::string shift = ReadDatFileValue(common::DataFilePath(FEnv, common::kShiftFile),
                                               common::kShiftSection, key, "");
    FView.SetText(Ctl::lblShift, shift.empty() ? kShiftNotFound : shift);
  } else if (FCurrentSection == common::kTagDayCut) {
    // The code's bytes are the key of both INI files; the window shows them as text.
    FView.SetText(Ctl::txtPr_ID, FEnv.HostTextToUtf8(id->code));
    const std::string date = common::ReadIniValue(
        common::DataFilePath(FEnv, common::kDayCutDateFile), FCurrentSection, id->code);
    FView.SetText(Ctl::showMsgline, "");
    FView.SetText(Ctl::lblZeroPoint1, DayCutDateCaption(date));
    const RateCaptions rate = RateCaptionsOf(common::ReadIniValue(
        common::DataFilePath(FEnv, common::kDayCutRateFile), FCurrentSection, id->code));
    FView.SetText(Ctl::lbldayCut_Rate, rate.rate);
    FView.SetText(Ctl::lblShowPrice_SW, rate.price_switch);
  }
}

void TForm1::LUDPComponent1Error() {
  DeleteRegValue(FEnv, common::kRegUdpPort);
  try {
    common::IniFile(common::DataFilePath(FEnv, kConfigIniName))
        .DeleteKey(kConfigSection, common::kRegUdpPort);
  } catch (const std::exception&) {
    // The program ends either way; the next start rewrites the file.
  }
  FView.ShowMessage(kPortTaken);
  FSystem.EndProgram(1);
}

}  // namespace centre
