// The UDP listener of the centre: the receive and error handlers of TForm1 and the decisions
// behind them.

#include "control_centre/listener.h"

#include <array>
#include <exception>
#include <utility>

#include "common/ini_file.h"
#include "common/same_text.h"
#include "common/shift_key.h"
#include "control_centre/centre.h"
#include "control_centre/centre_routines.h"
#include "control_centre/editing.h"
#include "geometry/dat_file.h"
#include "platform/fs.h"

namespace centre {

std::string PeriodName(std::string_view suffix) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kNames = {{
      {"_1", "1分钟"},
      {"_2", "5分钟"},
      {"_3", "15分钟"},
      {"_4", "30分钟"},
      {"_5", "60分钟"},
      {"_6", "日线"},
      {"_7", "周线"},
      {"_8", "月线"},
      {"_9", "年线"},
      {"_0", "分笔"},
  }};
  for (const auto& [s, name] : kNames) {
    if (s == suffix) return std::string(name);
  }
  return "多日";
}

std::string_view TrimControls(std::string_view text) {
  auto low = [](char c) { return static_cast<unsigned char>(c) < 33; };
  while (!text.empty() && low(text.front())) text.remove_prefix(1);
  while (!text.empty() && low(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::string> AcceptedRest(std::string_view text, std::string_view run_id,
                                        std::string_view section) {
  std::string prefix;
  prefix.reserve(run_id.size() + section.size() + 8);
  prefix.append(run_id).append(":").append(section).append(":Pr_ID=");
  if (!text.starts_with(prefix)) return std::nullopt;
  return std::string(TrimControls(text.substr(prefix.size())));
}

CodeAndSuffix SplitPeriodSuffix(std::string_view rest) {
  const std::size_t cut = rest.size() >= 2 ? rest.size() - 2 : 0;
  return {std::string(rest.substr(0, cut)), std::string(rest.substr(cut))};
}

std::string DayCutDateCaption(std::string_view stored) {
  if (stored.empty()) return "原点未设置";
  auto part = [&](std::size_t from) {
    return from < stored.size() ? stored.substr(from, 2) : std::string_view();
  };
  std::string caption;
  caption.append(part(0)).append("/").append(part(2)).append("/").append(part(4));
  return caption;
}

RateCaptions RateCaptionsOf(std::string_view value) {
  const std::size_t first = value.find(',');
  if (first == std::string_view::npos) return {"0", "OFF"};
  const std::string_view rest = value.substr(first + 1);
  const std::string_view item1 = rest.substr(0, rest.find(','));
  return {std::string(value.substr(0, first)), item1 == "ON" ? "ON" : "OFF"};
}

namespace {

bool IniSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IniNewLine(char c) { return c == '\r' || c == '\n'; }

std::string_view TrimIniTail(std::string_view s) {
  while (!s.empty() && IniSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key) {
  text = text.substr(0, text.find('\0'));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t n = text.size();
  std::size_t p = 0;
  bool in_section = section.empty();  // entries before the first header lie in section ""
  std::optional<std::string_view> found;
  auto to_line_end = [&] {
    while (p < n && !IniNewLine(text[p])) ++p;
  };
  while (p < n) {
    while (p < n && IniSpace(text[p])) ++p;
    if (p >= n) break;
    const char c = text[p];
    if (c == ';' || c == '#') {
      to_line_end();
      continue;
    }
    if (c == '[') {
      ++p;
      while (p < n && IniSpace(text[p])) ++p;
      const std::size_t begin = p;
      while (p < n && text[p] != ']' && !IniNewLine(text[p])) ++p;
      if (p >= n || text[p] != ']') {
        // Not a header. The INI reader still leaves its current section pointing at this text,
        // which runs over the line end, so no section name without a line break matches.
        in_section = false;
        continue;
      }
      in_section = vx::SameText(TrimIniTail(text.substr(begin, p - begin)), section);
      to_line_end();
      continue;
    }
    const std::size_t begin = p;
    while (p < n && text[p] != '=' && !IniNewLine(text[p])) ++p;
    if (p >= n || text[p] != '=') continue;  // no value: skipped
    if (p == begin) {                        // an empty key: skipped
      to_line_end();
      continue;
    }
    const std::string_view name = TrimIniTail(text.substr(begin, p - begin));
    ++p;
    while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
    const std::size_t value_begin = p;
    to_line_end();
    if (in_section && vx::SameText(name, key)) {
      found = TrimIniTail(text.substr(value_begin, p - value_begin));
    }
  }
  if (!found) return std::nullopt;
  return std::string(*found);
}

std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key) {
  std::string text;
  if (!platform::ReadWholeFile(path, text)) return {};
  return FindIniValue(text, section, key).value_or(std::string());
}

namespace {

inline constexpr char kZeroPointNotFound[] = "原点数据未找到！";
inline constexpr char kShiftNotFound[] = "原点 偏移数据 未找到！";
inline constexpr char kBadCode[] = "Pr_ID异常：";
inline constexpr char kPortTaken[] =
    "warning:和Brellvox通讯的接口被占用,为修正问题CFG已经更新，本程序将关闭，请重新运行！";

}  // namespace

void TForm1::LUDPComponent1Receive() {
  UdpListener& listener = system_.Listener();
  if (!view_.Checked(Ctl::listenUDP)) {
    listener.Read();  // dropped
    return;
  }
  std::string text = listener.Read();
  if (text.empty()) return;
  if (text.size() > UdpListener::kMaxDatagram) text.resize(UdpListener::kMaxDatagram);
  const std::optional<std::string> rest = AcceptedRest(text, FRunID, FCurrentSection);
  if (!rest) return;

  if (FCurrentSection == kSectionVorlixDll) {
    // The datagram carries the code in the host's bytes: the window shows it as text, and the
    // lookups use the host's bytes of what the window shows, the keys the library writes.
    CodeAndSuffix split = SplitPeriodSuffix(*rest);
    FPeriodSuffix = split.suffix;
    view_.SetText(Ctl::txtPr_ID, env_.HostTextToUtf8(split.code));
    view_.SetText(Ctl::Label15, PeriodName(FPeriodSuffix));
    const std::string code = CodeKey(env_, view_.Text(Ctl::txtPr_ID)).value_or(split.code);
    const std::string zero_path = DataFilePath(env_, kZeroPointFile);
    const std::string zero = TDatFile(zero_path).ReadString(kZeroPointSection, code, "");
    view_.SetText(Ctl::msg10, "");
    if (zero.empty()) {
      view_.SetText(Ctl::lbl_ZeroPoint_DT, kZeroPointNotFound);
      view_.SetText(Ctl::lblShift, "");
      return;
    }
    view_.SetColor(Ctl::zpDateTime_dll, kDefaultColor);
    try {
      view_.SetText(Ctl::lbl_ZeroPoint_DT, zero);
    } catch (const std::exception& e) {
      view_.SetText(Ctl::msg10, std::string("error:") + e.what() + "--：" + zero_path);
    }
    std::string key;
    if (code.find('.') != std::string::npos) {
      key = vx::ShiftKey(code, FPeriodSuffix);
    } else {
      view_.SetText(Ctl::msg10, kBadCode + env_.HostTextToUtf8(*rest));
    }
    const std::string shift =
        TDatFile(DataFilePath(env_, kShiftFile)).ReadString(kShiftSection, key, "");
    view_.SetText(Ctl::lblShift, shift.empty() ? kShiftNotFound : shift);
  } else if (FCurrentSection == kSectionDayCut) {
    // The code's bytes are the key of both INI files; the window shows them as text.
    view_.SetText(Ctl::txtPr_ID, env_.HostTextToUtf8(*rest));
    const std::string date =
        ReadIniValue(DataFilePath(env_, kDayCutDateFile), FCurrentSection, *rest);
    view_.SetText(Ctl::showMsgline, "");
    view_.SetText(Ctl::lblZeroPoint1, DayCutDateCaption(date));
    const RateCaptions rate =
        RateCaptionsOf(ReadIniValue(DataFilePath(env_, kDayCutRateFile), FCurrentSection, *rest));
    view_.SetText(Ctl::lbldayCut_Rate, rate.rate);
    view_.SetText(Ctl::lblShowPrice_SW, rate.price_switch);
  }
}

void TForm1::LUDPComponent1Error(const std::string& /*message*/) {
  DeleteRegValue(env_, "UDP_Port");
  try {
    vx::IniFile(DataFilePath(env_, kConfigIniName)).DeleteKey(kConfigSection, "UDP_Port");
  } catch (const std::exception&) {
    // The program ends either way; the next start rewrites the file.
  }
  view_.ShowMessage(kPortTaken);
  system_.EndProgram(1);
}

}  // namespace centre
