/*
 * These tests check platform::Owned through Counted, a traits type whose Close records every
 * handle it is given, so a test can read which handles were closed and in what order. Because that
 * record is static and shared by all tests, the fixture empties it before each one. The tests
 * cover destruction, move construction and move assignment, a move onto itself, Reset, Release and
 * Out.
 */
#include "platform/owned.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

namespace vx_test {
namespace {

// A stand-in kind whose closes are counted: -1 is its empty value.
struct Counted {
  // Static inline, so the static Close, which has no object, can append to it.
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

// An Owned that could be copied would close one handle twice, and noexcept moves let containers
// such as std::vector move owners rather than copy them.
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
  // Only held is closed: the empty owner holds -1, and an empty owner closes nothing.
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

    // Moving through a reference to c is a self move-assignment, which must neither close handle 1
    // nor empty c.
    auto& self = c;
    c = std::move(self);
    EXPECT_EQ(c.get(), 1) << "a move onto itself keeps the handle";
    EXPECT_EQ(closed, (std::vector<int>{2}));
  }
  // At scope end only c still holds a handle, because the moves emptied a and b, so only 1 is
  // added after 2.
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
  // Out closes 4 and leaves -1 in the slot, so a call that writes through the pointer cannot
  // overwrite a handle the owner still had to close.
  int* out = h.Out();
  EXPECT_EQ(closed, (std::vector<int>{1, 2, 4})) << "Out empties the owner first";
  EXPECT_EQ(*out, -1);
  *out = 5;  // as an API that returns a handle through a pointer
  EXPECT_EQ(h.get(), 5);
}

}  // namespace
}  // namespace vx_test
