#pragma once
// A move-only owner of one system handle, the same on every system: what a handle is and how it
// is closed come from a traits type (the Windows kinds are in win_handle.h).

#include <utility>

namespace platform {

// Owns one handle of type T and closes it through Traits::Close when it goes or is replaced.
// Traits::Invalid() is the value that the system's calls for that kind return on failure; an
// owner of it holds nothing and closes nothing.
template <typename T, typename Traits>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T h) : h_(h) {}
  Owned(Owned&& o) noexcept : h_(std::exchange(o.h_, Traits::Invalid())) {}
  Owned& operator=(Owned&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, Traits::Invalid());
    }
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { Reset(); }

  T get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::Invalid(); }
  void Reset(T h = Traits::Invalid()) {
    if (h_ != Traits::Invalid()) Traits::Close(h_);
    h_ = h;
  }
  // Gives the handle up unclosed: the caller closes it from now on.
  [[nodiscard]] T Release() { return std::exchange(h_, Traits::Invalid()); }
  // The address of the empty handle, for an API that returns a new handle through a pointer.
  T* Out() {
    Reset();
    return &h_;
  }

 private:
  T h_ = Traits::Invalid();
};

}  // namespace platform
