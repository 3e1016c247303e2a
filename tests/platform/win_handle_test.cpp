#include "platform/win_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/win_text.h"
#include "tests/support/temp_dir.h"

namespace vx_test {
namespace {

// A stand-in kind whose closes are counted: -1 is its empty value.
struct Counted {
  static inline std::vector<int> closed;
  static int Invalid() { return -1; }
  static void Close(int h) { closed.push_back(h); }
};
using OwnedCounted = platform::Owned<int, Counted>;

class OwnedTest : public ::testing::Test {
 protected:
  void SetUp() override { Counted::closed.clear(); }
  std::vector<int>& closed = Counted::closed;
};

static_assert(!std::is_copy_constructible_v<OwnedCounted> &&
              !std::is_copy_assignable_v<OwnedCounted>);
static_assert(std::is_nothrow_move_constructible_v<OwnedCounted> &&
              std::is_nothrow_move_assignable_v<OwnedCounted>);

TEST_F(OwnedTest, ClosesWhatItHoldsOnceWhenItGoes) {
  {
    OwnedCounted empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.get(), -1);
    OwnedCounted held(0);  // 0 is a handle like any other here: only -1 is empty
    EXPECT_TRUE(held);
  }
  EXPECT_EQ(closed, (std::vector<int>{0}));
}

TEST_F(OwnedTest, MoveHandsTheHandleOver) {
  {
    OwnedCounted a(1);
    OwnedCounted b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), 1);
    EXPECT_TRUE(closed.empty());

    OwnedCounted c(2);
    c = std::move(b);  // c's own handle is closed, b's taken
    EXPECT_EQ(closed, (std::vector<int>{2}));
    EXPECT_FALSE(b);
    EXPECT_EQ(c.get(), 1);

    auto& self = c;
    c = std::move(self);
    EXPECT_EQ(c.get(), 1) << "a move onto itself keeps the handle";
    EXPECT_EQ(closed, (std::vector<int>{2}));
  }
  EXPECT_EQ(closed, (std::vector<int>{2, 1}));
}

TEST_F(OwnedTest, ResetReleaseAndOut) {
  OwnedCounted h(1);
  h.Reset(2);
  EXPECT_EQ(closed, (std::vector<int>{1}));
  EXPECT_EQ(h.get(), 2);
  h.Reset();
  EXPECT_EQ(closed, (std::vector<int>{1, 2}));
  h.Reset();
  EXPECT_EQ(closed, (std::vector<int>{1, 2})) << "an empty owner closes nothing";

  h.Reset(3);
  EXPECT_EQ(h.Release(), 3);
  EXPECT_FALSE(h);
  EXPECT_EQ(closed, (std::vector<int>{1, 2})) << "a released handle is the caller's";

  h.Reset(4);
  int* out = h.Out();
  EXPECT_EQ(closed, (std::vector<int>{1, 2, 4})) << "Out empties the owner first";
  EXPECT_EQ(*out, -1);
  *out = 5;  // as an API that returns a handle through a pointer
  EXPECT_EQ(h.get(), 5);
}

// Each kind's empty value is what the system's call returns on failure, so an owner of a failed
// call is empty; an owner of a real handle closes it when it goes.
template <typename O, typename T, typename IsOpen>
void ExpectClosedWhenTheOwnerGoes(T handle, IsOpen is_open) {
  ASSERT_TRUE(is_open(handle));
  {
    O owner(handle);
    O moved(std::move(owner));
    EXPECT_TRUE(moved);
  }
  EXPECT_FALSE(is_open(handle));
}

bool KernelHandleOpen(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}

TEST(OwnedKinds, KernelObjects) {
  const platform::OwnedHandle none(OpenProcess(SYNCHRONIZE, FALSE, 0xFFFFFFF0u));
  EXPECT_FALSE(none);
  ExpectClosedWhenTheOwnerGoes<platform::OwnedHandle>(CreateEventW(nullptr, TRUE, FALSE, nullptr),
                                                      KernelHandleOpen);
}

TEST(OwnedKinds, FilesAndSearches) {
  TempDir dir;
  const std::wstring missing = platform::Widen(dir.Path("missing.txt"));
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
  EXPECT_TRUE(again);
}

TEST(OwnedKinds, Sockets) {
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
  const auto gdi_open = [](auto h) { return GetObjectType(h) != 0; };
  ExpectClosedWhenTheOwnerGoes<platform::OwnedGdi>(
      static_cast<HGDIOBJ>(CreateSolidBrush(RGB(1, 2, 3))), gdi_open);
  ExpectClosedWhenTheOwnerGoes<platform::OwnedMemoryDc>(CreateCompatibleDC(nullptr), gdi_open);
  ExpectClosedWhenTheOwnerGoes<platform::OwnedWindow>(
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr),
      [](HWND h) { return IsWindow(h) != 0; });
  EXPECT_EQ(platform::GdiTraits::Invalid(), nullptr);
  EXPECT_EQ(platform::WindowTraits::Invalid(), nullptr);
}

}  // namespace
}  // namespace vx_test
