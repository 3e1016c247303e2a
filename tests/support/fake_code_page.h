#pragma once
// Stand-in ANSI code pages for the logic that meets the charting host's texts, and a context that
// uses one in place of the system's (platform/host_text.h):
//
//   vx_test::WithCodePage<vx_test::FakeEnv> env("Orvantis.exe");
//   env.page = vx_test::FakeCodePage::Gbk();
//   env.HostTextToUtf8("\xD6\xD0.SH") == "中.SH"
//
// Latin1() maps every byte to the character of the same number, as code page 1252 does for the
// bytes used here (D6 "Ö", D0 "Ð"). Gbk() is a double-byte page with a few characters of GBK:
// D6 D0 "中" and 81 5C "乗", whose trail byte is the code of "\"; another byte above 7F reads as
// "?", and a character outside the table cannot be written.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx_test {

class FakeCodePage {
 public:
  static FakeCodePage Latin1() { return FakeCodePage(true, {}); }
  static FakeCodePage Gbk() {
    return FakeCodePage(false, {{"\xD6\xD0", "中"}, {"\x81\x5C", "乗"}});
  }

  std::string ToUtf8(std::string_view host) const {
    std::string out;
    for (std::size_t i = 0; i < host.size();) {
      const auto c = static_cast<unsigned char>(host[i]);
      if (c < 0x80) {
        out += host[i++];
      } else if (latin1_) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
        ++i;
      } else if (const auto* p = Find(host.substr(i, 2), true)) {
        out += p->second;
        i += 2;
      } else {
        out += '?';
        ++i;
      }
    }
    return out;
  }

  std::optional<std::string> FromUtf8(std::string_view utf8) const {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      if (c < 0x80) {
        out += utf8[i++];
      } else if (latin1_) {
        if ((c != 0xC2 && c != 0xC3) || i + 1 >= utf8.size() ||
            (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) != 0x80) {
          return std::nullopt;
        }
        out += static_cast<char>(((c & 0x03) << 6) | (utf8[i + 1] & 0x3F));
        i += 2;
      } else if (const auto* p = Find(utf8.substr(i, 3), false)) {
        out += p->first;
        i += 3;
      } else {
        return std::nullopt;
      }
    }
    return out;
  }

 private:
  using Table = std::vector<std::pair<std::string, std::string>>;  // host bytes, UTF-8
  FakeCodePage(bool latin1, Table table) : latin1_(latin1), table_(std::move(table)) {}
  const std::pair<std::string, std::string>* Find(std::string_view s, bool by_host) const {
    for (const auto& entry : table_) {
      if ((by_host ? entry.first : entry.second) == s) return &entry;
    }
    return nullptr;
  }

  bool latin1_;
  Table table_;
};

template <class Env>
class WithCodePage : public Env {
 public:
  using Env::Env;
  std::string HostTextToUtf8(std::string_view host_text) override { return page.ToUtf8(host_text); }
  std::optional<std::string> Utf8ToHostText(std::string_view utf8) override {
    return page.FromUtf8(utf8);
  }

  FakeCodePage page = FakeCodePage::Latin1();
};

}  // namespace vx_test
