#pragma once
// The main window of the control centre in plain Win32: it creates the controls of the window's
// design, reads and writes them, and forwards each event to the centre's logic.

// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <array>
#include <string>

#include "control_centre/centre_view.h"
#include "platform/win_handle.h"

namespace centre::win32 {

using platform::OwnedGdi;

class Win32Listener;

class Win32View : public CentreView {
 public:
  Win32View() = default;
  ~Win32View() override;
  Win32View(const Win32View&) = delete;
  Win32View& operator=(const Win32View&) = delete;

  // Creates the window and its controls, hidden. False when the window cannot be created.
  bool Create(HINSTANCE instance);
  HWND Hwnd() const { return window_.get(); }
  void AttachListener(Win32Listener* listener) { listener_ = listener; }
  // Shows the window the first time: the window's Show event, then the shown page's.
  void ShowFirstTime();
  // Runs the event loop until the window is destroyed; the loop's exit code.
  int Run();

  // CentreView.
  void SetEvents(CentreEvents* events) override { events_ = events; }
  std::string Text(Ctl c) override;
  void SetText(Ctl c, const std::string& utf8) override;
  bool Checked(Ctl c) override;
  void SetChecked(Ctl c, bool checked) override;
  void SetFocus(Ctl c) override;
  platform::LocalTime DateTime(Ctl c) override;
  void SetDateTime(Ctl c, const platform::LocalTime& t) override;
  void SetColor(Ctl c, Color color) override;
  int Position(Ctl c) override;
  void SetPosition(Ctl c, int position) override;
  void SetAlphaBlend(bool on, int alpha) override;
  int Alpha() override { return alpha_; }
  FormStyle Style() override { return style_; }
  void SetStyle(FormStyle style) override;
  void StartTimer(Ctl timer, unsigned interval_ms) override;
  void ShowMessage(const std::string& text) override;
  void ShowMessageAt(const std::string& text, int x, int y) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void ShowError(const std::string& text) override;
  void ProcessMessages() override;
  std::uintptr_t WindowHandle() override { return reinterpret_cast<std::uintptr_t>(Hwnd()); }
  void Close() override;

 private:
  static LRESULT CALLBACK MainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK ContainerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

  // Routing (win_view.cpp): one handler per message of the window; Default is the system's.
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Default(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnCommand(WPARAM wp, LPARAM lp);
  LRESULT OnInitMenuPopup(WPARAM wp);
  LRESULT OnNotify(LPARAM lp);
  LRESULT OnHScroll(LPARAM lp);
  LRESULT OnTimer(WPARAM wp);
  LRESULT OnUdp(WPARAM wp, LPARAM lp);
  LRESULT OnFocus(WPARAM wp);
  LRESULT OnActivateApp(WPARAM wp, LPARAM lp);
  LRESULT OnClose();
  LRESULT OnDestroy();
  void Dispatch(Ctl c, Event e);
  // Shows a page and forwards the page's Show and the page control's Change.
  void ChangeTab(Tab tab);
  void ShowPage(Tab tab);

  // Building from the window's design (win_view_build.cpp).
  void CreateControls(HINSTANCE instance);
  HWND ParentWindow(Ctl parent);
  void AutoSize(Ctl c);

  // Painting and colours (win_view_paint.cpp).
  LRESULT OnCtlColor(UINT msg, WPARAM wp, LPARAM lp);

  void ApplyTopmost();
  int Scale(int v) const { return MulDiv(v, dpi_, 96); }
  static int Index(Ctl c) { return static_cast<int>(c); }
  Ctl CtlOf(HWND h) const;

  // The window from its first message (WM_NCCREATE) to its last (WM_NCDESTROY): the view destroys
  // it when it closes or goes, and lets it go unclosed once the system has destroyed it.
  platform::OwnedWindow window_;
  HMENU menu_ = nullptr;
  HMENU config_menu_ = nullptr;
  std::array<HWND, kCtlCount> hwnds_{};
  std::array<Color, kCtlCount> colors_{};
  std::array<bool, kCtlCount> timers_on_{};
  std::array<OwnedGdi, kCtlCount> brushes_{};
  OwnedGdi font_;
  OwnedGdi bold_font_;
  CentreEvents* events_ = nullptr;
  Win32Listener* listener_ = nullptr;
  std::string status_text_;
  int dpi_ = 96;
  int alpha_ = 255;
  bool alpha_blend_ = false;
  int track_position_ = 0;
  FormStyle style_ = FormStyle::Normal;
  bool app_active_ = true;
  Tab tab_ = Tab::DayCut_Time;
};

}  // namespace centre::win32
