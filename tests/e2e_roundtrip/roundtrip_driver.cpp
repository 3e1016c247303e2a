// What the round-trip test does to the centre's window beyond tests/e2e_centre/centre_driver:
// picking a tab as a user does, setting a date picker, answering a Yes/No box, and reading a
// parameter data file back through TDatFile. One command per run; prints UTF-8 "key=value".
//
//   roundtrip_driver tab N                          clicks the header of tab N (0 or 1)
//   roundtrip_driver datetime NAME Y M D H MIN      sets a date or date-time picker
//   roundtrip_driver answer yes|no                  presses Yes or No in the shown message box
//   roundtrip_driver dat PATH SECTION KEY           prints value=... (or missing=1)
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control_centre/centre_view.h"
#include "geometry/dat_file.h"
#include "tests/support/centre_window.h"

using centre::Ctl;
using vx_test::CentreControl;
using vx_test::SendRemote;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string cmd = argv[1];
  if (cmd == "dat" && argc > 4) {
    TDatFile store(argv[2]);
    const std::string v = store.ReadString(argv[3], argv[4], "\x01");
    if (v == "\x01") {
      std::printf("missing=1\n");
    } else {
      std::printf("value=%s\n", v.c_str());
    }
    return 0;
  }
  if (cmd == "answer" && argc > 2) {
    HWND box = vx_test::ShownMessageBox();
    if (!box) return 1;
    const int id = std::strcmp(argv[2], "yes") == 0 ? IDYES : IDNO;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
    return 0;
  }
  HWND main = vx_test::CentreMainWindow();
  if (!main) {
    std::fprintf(stderr, "no main window\n");
    return 1;
  }
  if (cmd == "tab" && argc > 2) {
    HWND tab = CentreControl(main, Ctl::VorlixTab);
    if (!tab) return 1;
    RECT r{};
    if (!SendRemote(tab, TCM_GETITEMRECT, std::atoi(argv[2]), &r, sizeof r)) return 1;
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(tab, WM_LBUTTONUP, 0, at);
    const int want = std::atoi(argv[2]);
    for (int i = 0; i < 50; ++i) {
      if (SendMessageW(tab, TCM_GETCURSEL, 0, 0) == want) {
        std::printf("tab=%d\n", want);
        return 0;
      }
      Sleep(100);
    }
    return 1;
  }
  if (cmd == "datetime" && argc > 7) {
    HWND h = CentreControl(main, argv[2]);
    if (!h) return 1;
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(std::atoi(argv[3]));
    st.wMonth = static_cast<WORD>(std::atoi(argv[4]));
    st.wDay = static_cast<WORD>(std::atoi(argv[5]));
    st.wHour = static_cast<WORD>(std::atoi(argv[6]));
    st.wMinute = static_cast<WORD>(std::atoi(argv[7]));
    return SendRemote(h, DTM_SETSYSTEMTIME, GDT_VALID, &st, sizeof st) ? 0 : 1;
  }
  return 2;
}
