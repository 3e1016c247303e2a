// Driving the charting host's window: find its main window and double-click the centre of its
// client area, then give the foreground back to the centre.
#include <string_view>

#include "common/same_text.h"
#include "control_centre/centre.h"

namespace centre {

namespace {

// Executable names are at most 259 characters in the process snapshot.
constexpr std::size_t kMaxExeName = 259;

// Bounds the descent through child windows, which the system cannot make cyclic but a broken
// window tree could.
constexpr int kMaxChildDepth = 64;

}  // namespace

bool EnumHostWindowsProc(Desktop& desktop, WindowId window, std::uint32_t host_process_id,
                         WindowId* found) {
  if (desktop.WindowProcessId(window) == host_process_id && desktop.IsVisible(window) &&
      desktop.Owner(window) == 0) {
    *found = window;
    return false;
  }
  return true;
}

WindowId TForm1::FindHostWindow() {
  Desktop& desktop = FSystem.GetDesktop();
  const auto processes = desktop.Processes();
  if (!processes) return 0;
  bool matched = false;
  for (const auto& p : *processes) {
    std::string_view name = p.exe_name;
    if (name.size() > kMaxExeName) name = name.substr(0, kMaxExeName);
    if (common::SameText(name, kHostExeName)) {
      FHostProcessId = p.pid;
      matched = true;
      break;
    }
  }
  if (!matched) return 0;
  WindowId found = 0;
  desktop.EnumTopLevelWindows(
      [&](WindowId w) { return EnumHostWindowsProc(desktop, w, FHostProcessId, &found); });
  return found;
}

void TForm1::ClickHostChart() {
  Desktop& desktop = FSystem.GetDesktop();
  WindowId host = 0;
  if (FHostWnd != 0 && desktop.IsWindow(FHostWnd)) {
    host = FHostWnd;
  } else {
    FHostWnd = FindHostWindow();
    host = FHostWnd;
  }
  if (host == 0) return;

  FSystem.Sleep(50);
  const Point size = desktop.ClientSize(host);
  Point point{size.x / 2, size.y / 2};
  WindowId current = host;
  for (int depth = 0; depth < kMaxChildDepth; ++depth) {
    const WindowId child = desktop.ChildWindowFromPoint(current, point);
    if (child == 0 || child == current) break;
    point = desktop.MapWindowPoint(current, child, point);
    current = child;
  }
  const Point screen = desktop.ClientToScreen(current, point);
  const Point saved_cursor = desktop.CursorPos();

  bool style_switched = false;
  FormStyle saved_style = FormStyle::Normal;
  if (FView.Checked(Ctl::OnTop)) {
    saved_style = FView.Style();
    FView.SetStyle(FormStyle::StayOnTop);
    FView.ProcessMessages();
    style_switched = true;
  }
  desktop.SetForegroundWindow(host);
  FSystem.Sleep(30);
  desktop.SetCursorPos(screen);
  desktop.SendLeftClicks(2);
  desktop.SetCursorPos(saved_cursor);
  FSystem.Sleep(30);
  desktop.SetForegroundWindow(FView.WindowHandle());
  if (style_switched) FView.SetStyle(saved_style);
}

}  // namespace centre
