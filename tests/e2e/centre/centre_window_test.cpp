// The key sequences of the centre's test drivers (tests/support/centre_window.h), against a
// window of this process whose edit loses or delays one key on its way, as a window on a loaded
// machine does: the driver must still end with exactly the typed text, and close the window.
// Real input (SendInput) on the test's own X display.
// clang-format off
#include <windows.h>
// clang-format on

#include "tests/support/centre_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace vx_test {
namespace {

// What the edit does wrong, once: drops the first key of a kind, takes the first Shift+End for
// End (the selection does not take: the caret goes to the end), or keeps its thread busy beyond
// a step's wait at the first key (the keys after it wait in the queue).
enum class Fault {
  None,
  DropHome,
  ShiftEndAsEnd,
  DropDelete,
  DropFirstChar,
  BusyAtFirstKey,
  DropAltF4
};

std::atomic<Fault> g_fault{Fault::None};
std::atomic<int> g_faults_done{0};
std::atomic<bool> g_drop_alt_up{false};
WNDPROC g_edit_proc = nullptr;

bool Once(Fault f) {
  if (g_fault != f || g_faults_done > 0) return false;
  ++g_faults_done;
  return true;
}

LRESULT CALLBACK FaultyEdit(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  if (msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_SYSKEYDOWN) {
    if (Once(Fault::BusyAtFirstKey)) Sleep(kStepMs + 1500);
  }
  if (msg == WM_KEYDOWN) {
    if (wp == VK_HOME && Once(Fault::DropHome)) return 0;
    if (wp == VK_DELETE && Once(Fault::DropDelete)) return 0;
    if (wp == VK_END && shift && Once(Fault::ShiftEndAsEnd)) {
      const auto end = static_cast<WPARAM>(GetWindowTextLengthW(h));
      SendMessageW(h, EM_SETSEL, end, end);
      return 0;
    }
  }
  if (msg == WM_CHAR && Once(Fault::DropFirstChar)) return 0;
  // Alt+F4 lost whole: its F4, and the release of its Alt (which, after an Alt alone, would open
  // the window's menu).
  if (msg == WM_SYSKEYDOWN && wp == VK_F4 && Once(Fault::DropAltF4)) {
    g_drop_alt_up = true;
    return 0;
  }
  if ((msg == WM_SYSKEYUP || msg == WM_KEYUP) && wp == VK_MENU && g_drop_alt_up.exchange(false)) {
    return 0;
  }
  return CallWindowProcW(g_edit_proc, h, msg, wp, lp);
}

// A top-level window with one edit holding `text`, run by a thread of its own (its message loop
// takes the input while the test's thread sends it and waits).
class EditWindow {
 public:
  EditWindow(Fault fault, const wchar_t* text) {
    g_fault = fault;
    g_faults_done = 0;
    g_drop_alt_up = false;
    thread_ = std::thread([this, text] { Run(text); });
    // The first window of a Wine session waits for the session's desktop, which takes long on a
    // loaded machine: awaited until it is made or has failed, however long that takes.
    while (!ready_) Sleep(20);
  }
  ~EditWindow() {
    if (IsWindow(top_)) PostMessageW(top_, WM_CLOSE, 0, 0);
    thread_.join();
  }
  EditWindow(const EditWindow&) = delete;
  EditWindow& operator=(const EditWindow&) = delete;

  HWND top() const { return top_; }
  HWND edit() const { return edit_; }

  // Gives the edit the focus as the driver does: the window in front, a click at its centre.
  bool Focus() const {
    BringToFront(top_);
    ClickAt(CentreOf(edit_));
    return WaitUntil([this] { return FocusOf(top_) == edit_; }, kStepMs);
  }

 private:
  void Run(const wchar_t* text) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
      if (msg == WM_DESTROY) PostQuitMessage(0);
      return DefWindowProcW(h, msg, wp, lp);
    };
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"VxTypingTestWindow";
    RegisterClassW(&wc);
    // At the start of a Wine session the first window can fail while the session's desktop is
    // still being made: it is made again until it is there.
    WaitUntil(
        [&] {
          top_ = CreateWindowExW(0, wc.lpszClassName, L"typing", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 100, 100, 360, 160, nullptr, nullptr, instance, nullptr);
          return top_ != nullptr;
        },
        3 * kDeadlineMs);
    edit_ = top_ ? CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text,
                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 20, 20, 240,
                                   26, top_, nullptr, instance, nullptr)
                 : nullptr;
    if (!top_ || !edit_) {
      if (top_) DestroyWindow(top_);
      top_ = edit_ = nullptr;
      ready_ = true;
      return;
    }
    g_edit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FaultyEdit)));
    ready_ = true;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }

  std::thread thread_;
  std::atomic<bool> ready_{false};
  HWND top_ = nullptr;
  HWND edit_ = nullptr;
};

TEST(TypeOverTest, EndsWithExactlyTheTypedText) {
  const struct {
    const char* name;
    Fault fault;
  } cases[] = {
      {"no fault", Fault::None},
      {"Home dropped", Fault::DropHome},
      {"Shift+End taken for End", Fault::ShiftEndAsEnd},
      {"Delete dropped", Fault::DropDelete},
      {"first typed character dropped", Fault::DropFirstChar},
      {"thread busy at the first key", Fault::BusyAtFirstKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditWindow w(c.fault, L"15");
    ASSERT_TRUE(IsWindow(w.edit()));
    EXPECT_TRUE(TypeOver(w.edit(), L"0.01", [&] { return w.Focus(); }));
    EXPECT_EQ(TextOf(w.edit()), L"0.01");
    EXPECT_EQ(g_faults_done, c.fault == Fault::None ? 0 : 1) << "the fault did not happen";
  }
}

TEST(TypeOverTest, EmptiesAnEditForAnEmptyText) {
  EditWindow w(Fault::ShiftEndAsEnd, L"abc");
  EXPECT_TRUE(TypeOver(w.edit(), L"", [&] { return w.Focus(); }));
  EXPECT_EQ(TextOf(w.edit()), L"");
}

TEST(CloseByKeysTest, ClosesAWindowThatMissedTheFirstAltF4) {
  EditWindow w(Fault::DropAltF4, L"");
  ASSERT_TRUE(w.Focus());
  EXPECT_TRUE(CloseByKeys(w.top()));
  EXPECT_FALSE(IsWindow(w.top()));
  EXPECT_EQ(g_faults_done, 1) << "the fault did not happen";
}

}  // namespace
}  // namespace vx_test
