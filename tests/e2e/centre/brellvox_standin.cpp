// A stand-in for the charting host: one visible main window that logs every left-button double
// click (and every single press) in its client area to a file, for the centre's e2e test.
//
//   Brellvox.exe LOGFILE [X Y W H]
// The log starts with "client W H SX SY" (client size and its screen origin).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vx_test {
namespace {

std::FILE* g_log = nullptr;

void Log(const char* what, LPARAM lp) {
  if (!g_log) return;
  std::fprintf(g_log, "%s %d %d\n", what, static_cast<int>(static_cast<short>(LOWORD(lp))),
               static_cast<int>(static_cast<short>(HIWORD(lp))));
  std::fflush(g_log);
}

LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONDBLCLK:
      Log("dblclk", lp);
      return 0;
    case WM_LBUTTONDOWN:
      Log("down", lp);
      return 0;
    case WM_TIMER:
      DestroyWindow(h);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(h, msg, wp, lp);
  }
}

}  // namespace
}  // namespace vx_test

using namespace vx_test;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc < 2) return 2;
  g_log = std::fopen(__argv[1], "w");
  const int x = __argc > 5 ? std::atoi(__argv[2]) : 10;
  const int y = __argc > 5 ? std::atoi(__argv[3]) : 10;
  const int w = __argc > 5 ? std::atoi(__argv[4]) : 300;
  const int hgt = __argc > 5 ? std::atoi(__argv[5]) : 220;
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"BrellvoxStandIn";
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, wc.lpszClassName, L"Brellvox stand-in", WS_OVERLAPPEDWINDOW, x, y, w,
                           hgt, nullptr, nullptr, instance, nullptr);
  ShowWindow(h, SW_SHOWNORMAL);
  UpdateWindow(h);
  RECT rc;
  GetClientRect(h, &rc);
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  if (g_log) {
    std::fprintf(g_log, "client %ld %ld %ld %ld\n", rc.right, rc.bottom, origin.x, origin.y);
    std::fflush(g_log);
  }
  SetTimer(h, 1, 180000, nullptr);  // never outlives a test
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (g_log) std::fclose(g_log);
  return 0;
}
