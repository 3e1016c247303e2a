#include "control_centre/win32/win_view.h"

#include <commctrl.h>

#include <exception>
#include <utility>
#include <vector>

#include "control_centre/win32/win_system.h"
#include "control_centre/win32/win_view_internal.h"
#include "control_centre/window_design.h"
#include "platform/win_text.h"
#include "platform/win_time.h"

namespace centre::win32 {
namespace {

constexpr UINT kFocusMessage = WM_APP + 2;

using platform::Narrow;
using platform::Widen;

// Moves the next message box of this thread to a given place as it is activated. The hook is
// owned by ShowMessageAt for as long as its box shows; it unhooks itself once it has placed it.
thread_local platform::OwnedHook* t_box_hook = nullptr;
thread_local POINT t_box_place{};
LRESULT CALLBACK PlaceBoxHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE && t_box_hook && *t_box_hook) {
    SetWindowPos(reinterpret_cast<HWND>(wp), nullptr, t_box_place.x, t_box_place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    t_box_hook->Reset();
    return 0;
  }
  return CallNextHookEx(t_box_hook ? t_box_hook->get() : nullptr, code, wp, lp);
}

}  // namespace

// The window is destroyed here, while the members that its last messages reach are whole; one
// that the system has destroyed already was let go at WM_NCDESTROY.
Win32View::~Win32View() { window_.Reset(); }

Ctl Win32View::CtlOf(HWND h) const {
  for (int i = 0; i < kCtlCount; ++i) {
    if (hwnds_[i] == h && h) return static_cast<Ctl>(i);
  }
  return Ctl::kCount;
}

void Win32View::ShowFirstTime() {
  Dispatch(Ctl::Form, Event::Show);
  ShowWindow(Hwnd(), SW_SHOW);
  UpdateWindow(Hwnd());
  SetForegroundWindow(Hwnd());
  Dispatch(tab_ == Tab::DayCut_Time ? Ctl::DayCut_Time : Ctl::VorlixDLL, Event::Show);
}

int Win32View::Run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (Hwnd() && IsDialogMessageW(Hwnd(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

void Win32View::Dispatch(Ctl c, Event e) {
  if (!events_) return;
  try {
    events_->Fire(c, e);
  } catch (const std::exception& ex) {
    ShowError(ex.what());
  } catch (...) {
    ShowError("unknown error");
  }
}

LRESULT CALLBACK Win32View::MainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    // The view that Create passes to CreateWindowExW takes its window at the first message that
    // carries it: every message from this one on, WM_CREATE and the first WM_SIZE included,
    // reaches Handle.
    auto* view = static_cast<Win32View*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    view->window_.Reset(h);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
  }
  auto* self = reinterpret_cast<Win32View*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (!self) return DefWindowProcW(h, msg, wp, lp);
  const LRESULT result = self->Handle(msg, wp, lp);
  // The window's last message: the system has destroyed it (DestroyWindow, or a CreateWindowExW
  // that failed), so the view lets it go without destroying it again.
  if (msg == WM_NCDESTROY) static_cast<void>(self->window_.Release());
  return result;
}

// The window procedure's routing: one message, one handler. A handler that leaves a message to
// the system returns Default(...).
LRESULT Win32View::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  // clang-format off
  switch (msg) {
    case WM_COMMAND:        return OnCommand(wp, lp);
    case WM_INITMENUPOPUP:  return OnInitMenuPopup(wp);
    case WM_NOTIFY:         return OnNotify(lp);
    case WM_HSCROLL:        return OnHScroll(lp);
    case WM_CTLCOLORSTATIC: return OnCtlColor(msg, wp, lp);
    case WM_CTLCOLOREDIT:   return OnCtlColor(msg, wp, lp);
    case WM_CTLCOLORBTN:    return OnCtlColor(msg, wp, lp);
    case WM_TIMER:          return OnTimer(wp);
    case kUdpMessage:       return OnUdp(wp, lp);
    case kFocusMessage:     return OnFocus(wp);
    case WM_ACTIVATEAPP:    return OnActivateApp(wp, lp);
    case WM_CLOSE:          return OnClose();
    case WM_DESTROY:        return OnDestroy();
    default:                return Default(msg, wp, lp);
  }
  // clang-format on
}

LRESULT Win32View::Default(UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(Hwnd(), msg, wp, lp);
}

LRESULT Win32View::OnCommand(WPARAM wp, LPARAM lp) {
  const int index = LOWORD(wp) - kFirstControlId;
  if (index < 0 || index >= kCtlCount) return Default(WM_COMMAND, wp, lp);
  const Ctl c = static_cast<Ctl>(index);
  const Kind kind = DesignOf(c).kind;
  const int code = HIWORD(wp);
  if (lp == 0) {
    if (kind == Kind::MenuItem) Dispatch(c, Event::Click);
    return 0;
  }
  switch (kind) {
    case Kind::Button:
      if (code == BN_CLICKED) Dispatch(c, Event::Click);
      break;
    case Kind::CheckBox:
    case Kind::ToggleButton:
      if (code == BN_CLICKED) Dispatch(c, Event::Change);
      break;
    case Kind::Label:
      if (code == STN_CLICKED) Dispatch(c, Event::Click);
      break;
    case Kind::Edit:
      if (code == EN_CHANGE) Dispatch(c, Event::Change);
      if (code == EN_KILLFOCUS) Dispatch(c, Event::Exit);
      break;
    default:
      break;
  }
  return 0;
}

LRESULT Win32View::OnInitMenuPopup(WPARAM wp) {
  if (reinterpret_cast<HMENU>(wp) == config_menu_) Dispatch(Ctl::Config, Event::Click);
  return 0;
}

LRESULT Win32View::OnNotify(LPARAM lp) {
  const auto* nm = reinterpret_cast<const NMHDR*>(lp);
  const Ctl c = CtlOf(nm->hwndFrom);
  if (c == Ctl::VorlixTab && nm->code == TCN_SELCHANGE) {
    const int sel = static_cast<int>(SendMessageW(nm->hwndFrom, TCM_GETCURSEL, 0, 0));
    ChangeTab(sel == 1 ? Tab::VorlixDLL : Tab::DayCut_Time);
  } else if ((c == Ctl::zeroPoint1 || c == Ctl::zpDateTime_dll) && nm->code == DTN_DATETIMECHANGE) {
    Dispatch(c, Event::Change);
  }
  return 0;
}

LRESULT Win32View::OnHScroll(LPARAM lp) {
  if (reinterpret_cast<HWND>(lp) == hwnds_[Index(Ctl::TrackBar1)] && lp != 0) {
    const int pos = static_cast<int>(SendMessageW(reinterpret_cast<HWND>(lp), TBM_GETPOS, 0, 0));
    if (pos != track_position_) {
      track_position_ = pos;
      Dispatch(Ctl::TrackBar1, Event::Change);
    }
  }
  return 0;
}

LRESULT Win32View::OnTimer(WPARAM wp) {
  const int index = static_cast<int>(wp) - kFirstControlId;
  if (index >= 0 && index < kCtlCount) Dispatch(static_cast<Ctl>(index), Event::Timer);
  return 0;
}

LRESULT Win32View::OnUdp(WPARAM wp, LPARAM lp) {
  if (!listener_) return 0;
  switch (listener_->Classify(wp, lp)) {
    case Win32Listener::Note::Receive:
      Dispatch(Ctl::LUDPComponent1, Event::Receive);
      break;
    case Win32Listener::Note::Error:
      Dispatch(Ctl::LUDPComponent1, Event::Error);
      break;
    case Win32Listener::Note::Ignore:
      break;
  }
  return 0;
}

LRESULT Win32View::OnFocus(WPARAM wp) {
  const int index = static_cast<int>(wp);
  if (index >= 0 && index < kCtlCount && hwnds_[index]) ::SetFocus(hwnds_[index]);
  return 0;
}

LRESULT Win32View::OnActivateApp(WPARAM wp, LPARAM lp) {
  app_active_ = wp != FALSE;
  ApplyTopmost();
  return Default(WM_ACTIVATEAPP, wp, lp);
}

LRESULT Win32View::OnClose() {
  Dispatch(Ctl::Form, Event::Close);
  window_.Reset();  // destroys the window: WM_DESTROY, then WM_NCDESTROY lets it go
  return 0;
}

LRESULT Win32View::OnDestroy() {
  for (int i = 0; i < kCtlCount; ++i) {
    if (timers_on_[i]) KillTimer(Hwnd(), IdOf(static_cast<Ctl>(i)));
  }
  PostQuitMessage(0);
  return 0;
}

void Win32View::ChangeTab(Tab tab) {
  ShowPage(tab);
  Dispatch(tab == Tab::DayCut_Time ? Ctl::DayCut_Time : Ctl::VorlixDLL, Event::Show);
  Dispatch(Ctl::VorlixTab, Event::Change);
}

void Win32View::ShowPage(Tab tab) {
  tab_ = tab;
  HWND first = hwnds_[Index(Ctl::DayCut_Time)], second = hwnds_[Index(Ctl::VorlixDLL)];
  ShowWindow(tab == Tab::DayCut_Time ? second : first, SW_HIDE);
  ShowWindow(tab == Tab::DayCut_Time ? first : second, SW_SHOW);
}

std::string Win32View::Text(Ctl c) {
  const auto& d = DesignOf(c);
  switch (d.kind) {
    case Kind::Window:
      return Narrow(WindowText(Hwnd()));
    case Kind::StatusBar:
      return status_text_;
    case Kind::Page:
      return d.text;
    case Kind::MenuItem: {
      wchar_t buf[256] = {};
      if (c == Ctl::Config) {
        GetMenuStringW(menu_, 0, buf, 256, MF_BYPOSITION);
      } else {
        GetMenuStringW(config_menu_, static_cast<UINT>(IdOf(c)), buf, 256, MF_BYCOMMAND);
      }
      return Narrow(buf);
    }
    case Kind::Timer:
    case Kind::Udp:
      return {};
    default:
      return hwnds_[Index(c)] ? Narrow(WindowText(hwnds_[Index(c)])) : std::string();
  }
}

void Win32View::SetText(Ctl c, const std::string& utf8) {
  const auto& d = DesignOf(c);
  const std::wstring w = Widen(utf8);
  switch (d.kind) {
    case Kind::Window:
      SetWindowTextW(Hwnd(), w.c_str());
      return;
    case Kind::StatusBar:
      status_text_ = utf8;
      if (hwnds_[Index(c)]) {
        SendMessageW(hwnds_[Index(c)], SB_SETTEXTW, SB_SIMPLEID | SBT_NOBORDERS,
                     reinterpret_cast<LPARAM>(w.c_str()));
      }
      return;
    case Kind::MenuItem:
      if (c == Ctl::Config) {
        ModifyMenuW(menu_, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(config_menu_),
                    w.c_str());
        DrawMenuBar(Hwnd());
      } else {
        ModifyMenuW(config_menu_, static_cast<UINT>(IdOf(c)), MF_BYCOMMAND | MF_STRING, IdOf(c),
                    w.c_str());
      }
      return;
    case Kind::Page:
    case Kind::Timer:
    case Kind::Udp:
      return;
    default:
      if (!hwnds_[Index(c)]) return;
      SetWindowTextW(hwnds_[Index(c)], w.c_str());
      AutoSize(c);
  }
}

bool Win32View::Checked(Ctl c) {
  if (c == Ctl::OnTop)
    return (GetMenuState(config_menu_, static_cast<UINT>(IdOf(c)), MF_BYCOMMAND) & MF_CHECKED) != 0;
  HWND hw = hwnds_[Index(c)];
  return hw && SendMessageW(hw, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32View::SetChecked(Ctl c, bool checked) {
  if (c == Ctl::OnTop) {
    CheckMenuItem(config_menu_, static_cast<UINT>(IdOf(c)),
                  MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    return;
  }
  HWND hw = hwnds_[Index(c)];
  if (!hw || Checked(c) == checked) return;
  SendMessageW(hw, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  Dispatch(c, Event::Change);
}

void Win32View::SetFocus(Ctl c) {
  // Posted, so that a focus given back from an Exit handler lands after the focus has moved.
  if (Hwnd()) PostMessageW(Hwnd(), kFocusMessage, static_cast<WPARAM>(Index(c)), 0);
}

platform::LocalTime Win32View::DateTime(Ctl c) {
  SYSTEMTIME st{};
  if (hwnds_[Index(c)])
    SendMessageW(hwnds_[Index(c)], DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  return platform::FromSystemTime(st);
}

void Win32View::SetDateTime(Ctl c, const platform::LocalTime& t) {
  SYSTEMTIME st = platform::ToSystemTime(t);
  if (hwnds_[Index(c)])
    SendMessageW(hwnds_[Index(c)], DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

int Win32View::Position(Ctl c) {
  HWND hw = hwnds_[Index(c)];
  return hw ? static_cast<int>(SendMessageW(hw, TBM_GETPOS, 0, 0)) : 0;
}

void Win32View::SetPosition(Ctl c, int position) {
  HWND hw = hwnds_[Index(c)];
  if (!hw) return;
  SendMessageW(hw, TBM_SETPOS, TRUE, position);
  const int now = static_cast<int>(SendMessageW(hw, TBM_GETPOS, 0, 0));
  if (c == Ctl::TrackBar1 && now != track_position_) {
    track_position_ = now;
    Dispatch(c, Event::Change);
  }
}

void Win32View::SetStyle(FormStyle style) {
  style_ = style;
  ApplyTopmost();
}

void Win32View::ApplyTopmost() {
  // System-wide: always above every window. Program-wide: above other programs' windows only
  // while this program is the active one, so another program brought to the front covers it.
  const bool topmost =
      style_ == FormStyle::SystemStayOnTop || (style_ == FormStyle::StayOnTop && app_active_);
  const HWND after = topmost ? HWND_TOPMOST : HWND_NOTOPMOST;
  constexpr UINT kFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(Hwnd(), after, 0, 0, 0, 0, kFlags);
  if (((GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) == topmost) return;
  // The window owns hidden popups (the pickers' drop-down calendars). Wine moves a window's
  // owned popups up first and then links the window right behind the last of them, where it
  // counts as topmost only when the window after it is: the call succeeds and the window is not
  // topmost. Without owned popups the window moves alone, so they are released for the move and
  // owned again after it; a calendar that drops down later still rises above its owner.
  struct Owned {
    HWND owner;
    std::vector<HWND> popups;
  } owned{Hwnd(), {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM param) -> BOOL {
        auto* o = reinterpret_cast<Owned*>(param);
        if (GetWindow(h, GW_OWNER) == o->owner && !IsWindowVisible(h)) o->popups.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&owned));
  const std::vector<HWND>& popups = owned.popups;
  for (HWND p : popups) SetWindowLongPtrW(p, GWLP_HWNDPARENT, 0);
  SetWindowPos(Hwnd(), after, 0, 0, 0, 0, kFlags);
  for (HWND p : popups) SetWindowLongPtrW(p, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Hwnd()));
}

void Win32View::StartTimer(Ctl timer, unsigned interval_ms) {
  SetTimer(Hwnd(), IdOf(timer), interval_ms, nullptr);
  timers_on_[Index(timer)] = true;
}

void Win32View::ShowMessage(const std::string& text) {
  MessageBoxW(Hwnd(), Widen(text).c_str(), Widen(kApplicationTitle).c_str(), MB_OK);
}

void Win32View::ShowMessageAt(const std::string& text, int x, int y) {
  t_box_place = POINT{x, y};
  platform::OwnedHook hook;
  platform::OwnedHook* const outer = std::exchange(t_box_hook, &hook);  // a box in a box's loop
  hook.Reset(SetWindowsHookExW(WH_CBT, PlaceBoxHook, nullptr, GetCurrentThreadId()));
  MessageBoxW(Hwnd(), Widen(text).c_str(), Widen(kApplicationTitle).c_str(), MB_OK);
  t_box_hook = outer;
}

bool Win32View::AskYesNo(const std::string& caption, const std::string& text) {
  return MessageBoxW(Hwnd(), Widen(text).c_str(), Widen(caption).c_str(),
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void Win32View::ShowError(const std::string& text) {
  MessageBoxW(Hwnd(), Widen(text).c_str(), Widen(kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
}

void Win32View::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (Hwnd() && IsDialogMessageW(Hwnd(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Once the window is gone there is nothing to close (and a null window would post to the thread).
void Win32View::Close() {
  if (Hwnd()) PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
}

}  // namespace centre::win32
