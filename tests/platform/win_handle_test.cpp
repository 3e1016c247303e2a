/*
 * These tests check each owner kind from platform/win_handle.h against real system calls. An owner
 * built from a call expected to fail must be empty. An owner of a live handle must free it when it
 * goes, which the test checks by asking the system whether the handle still answers.
 * ExpectClosedWhenTheOwnerGoes first moves the handle into a second owner, so only that second
 * owner may free it. The kinds covered are kernel objects, files, searches, sockets, address
 * lists, registry keys, certificate stores, GDI objects, memory DCs, windows, hooks and window
 * DCs.
 */
#include "platform/win_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/win_text.h"
#include "tests/support/temp_dir.h"

namespace vx_test {
namespace {

// Each kind's empty value is what the system's call returns on failure, so an owner of a failed
// call is empty; an owner of a real handle closes it when it goes.
template <typename O, typename T, typename IsOpen>
void ExpectClosedWhenTheOwnerGoes(T handle, IsOpen is_open) {
  // The handle must be live at the start, so that a later false can only come from the close.
  ASSERT_TRUE(is_open(handle));
  {
    O owner(handle);
    O moved(std::move(owner));
    EXPECT_TRUE(moved);
  }
  EXPECT_FALSE(is_open(handle));
}

// GetHandleInformation fails on a handle that is not open, so its success means the handle is
// still open.
bool KernelHandleOpen(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}

TEST(OwnedKinds, KernelObjects) {
  // An OpenProcess call the test expects to fail returns null, and OwnedHandle treats null as
  // empty.
  const platform::OwnedHandle none(OpenProcess(SYNCHRONIZE, FALSE, 0xFFFFFFF0u));
  EXPECT_FALSE(none);
  ExpectClosedWhenTheOwnerGoes<platform::OwnedHandle>(CreateEventW(nullptr, TRUE, FALSE, nullptr),
                                                      KernelHandleOpen);
}

TEST(OwnedKinds, FilesAndSearches) {
  TempDir dir;
  const std::wstring missing = platform::Widen(dir.Path("missing.txt"));
  // On failure CreateFileW returns INVALID_HANDLE_VALUE rather than null, so OwnedFile's empty
  // value must differ from OwnedHandle's; FindFirstFileExW fails the same way.
  const platform::OwnedFile no_file(CreateFileW(missing.c_str(), GENERIC_READ, 0, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_FALSE(no_file);
  WIN32_FIND_DATAW found;
  const platform::OwnedFind no_match(FindFirstFileExW(missing.c_str(), FindExInfoBasic, &found,
                                                      FindExSearchNameMatch, nullptr, 0));
  EXPECT_FALSE(no_match);

  const std::wstring file = platform::Widen(dir.Path("file.txt"));
  ExpectClosedWhenTheOwnerGoes<platform::OwnedFile>(
      CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                  nullptr),
      KernelHandleOpen);
  // A file of no sharing opens again once its owner has gone.
  const platform::OwnedFile again(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // With share mode 0 this open succeeds only because the owner really closed the first handle.
  EXPECT_TRUE(again);
}

TEST(OwnedKinds, Sockets) {
  // Winsock is started for the test's span, since the socket and address calls below need it.
  platform::WinsockUse winsock;
  ASSERT_TRUE(winsock.ok());
  EXPECT_EQ(platform::SocketTraits::Invalid(), INVALID_SOCKET);
  ExpectClosedWhenTheOwnerGoes<platform::OwnedSocket>(
      ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), [](SOCKET s) {
        int type = 0;
        int len = sizeof type;
        return getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &len) == 0;
      });

  platform::OwnedAddressList list;
  addrinfoW hints{};
  hints.ai_family = AF_INET;
  // GetAddrInfoW writes the list through Out(), and the owner frees the list at scope end; a
  // numeric host needs no name lookup.
  ASSERT_EQ(GetAddrInfoW(L"127.0.0.1", L"80", &hints, list.Out()), 0);
  EXPECT_TRUE(list);
  EXPECT_EQ(platform::AddressListTraits::Invalid(), nullptr);
}

TEST(OwnedKinds, KeysAndStores) {
  EXPECT_EQ(platform::KeyTraits::Invalid(), nullptr);
  platform::OwnedKey key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.Out()), ERROR_SUCCESS);
  EXPECT_TRUE(key);
  EXPECT_EQ(platform::CertStoreTraits::Invalid(), nullptr);
  const platform::OwnedCertStore store(CertOpenSystemStoreW(0, L"ROOT"));
  EXPECT_TRUE(store);
}

TEST(OwnedKinds, GdiObjectsAndWindows) {
  // GetObjectType returns 0 once the handle is no longer a GDI object.
  const auto gdi_open = [](auto h) { return GetObjectType(h) != 0; };
  ExpectClosedWhenTheOwnerGoes<platform::OwnedGdi>(
      static_cast<HGDIOBJ>(CreateSolidBrush(RGB(1, 2, 3))), gdi_open);
  ExpectClosedWhenTheOwnerGoes<platform::OwnedMemoryDc>(CreateCompatibleDC(nullptr), gdi_open);
  // HWND_MESSAGE makes a message-only window, which needs no display.
  ExpectClosedWhenTheOwnerGoes<platform::OwnedWindow>(
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr),
      [](HWND h) { return IsWindow(h) != 0; });
  EXPECT_EQ(platform::GdiTraits::Invalid(), nullptr);
  EXPECT_EQ(platform::WindowTraits::Invalid(), nullptr);
}

LRESULT CALLBACK PassOn(int code, WPARAM wp, LPARAM lp) {
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST(OwnedKinds, HooksAndWindowDcs) {
  EXPECT_EQ(platform::HookTraits::Invalid(), nullptr);
  // The hook is a CBT hook on this thread only, and PassOn passes each event on unchanged.
  const HHOOK hook = SetWindowsHookExW(WH_CBT, PassOn, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(hook);
  { const platform::OwnedHook owner(hook); }
  // The owner's block has ended, so this second unhook must fail.
  EXPECT_FALSE(UnhookWindowsHookEx(hook)) << "the owner has unhooked it";

  // A window's device context, and the screen's (a null window), for measuring. A message-only
  // window, as above, is made without a display too.
  const platform::OwnedWindow window(
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
  ASSERT_TRUE(window);
  // A null window gives the screen's DC; each WindowDc is released at the end of its loop pass,
  // and a nonzero text width shows the DC works.
  for (const HWND of : {window.get(), HWND{}}) {
    const platform::WindowDc dc(of);
    ASSERT_TRUE(dc);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc.get(), L"W", 1, &size));
    EXPECT_GT(size.cx, 0);
  }
}

}  // namespace
}  // namespace vx_test
