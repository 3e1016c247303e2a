#include "common/comma_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx_test {
namespace {

using Items = std::vector<std::string>;

struct Case {
  std::string text;
  Items items;
};

TEST(CommaList, SplitsAsTheParameterFilesExpect) {
  const Case cases[] = {
      {"", {}},
      {"   \t\r\n", {}},
      {"a", {"a"}},
      {"1.5,2,ON", {"1.5", "2", "ON"}},
      {" a , b ", {"a", "b"}},
      {"a b\tc", {"a", "b", "c"}},  // blanks and control characters end items too
      {"a,,b", {"a", "", "b"}},
      {"a, ,b", {"a", "", "b"}},
      {",a", {"", "a"}},
      {"a,", {"a", ""}},
      {"a, \r\n", {"a", ""}},
      {",", {"", ""}},
      {"\"x, y\",z", {"x, y", "z"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"\",b", {"", "b"}},
      {"\"open", {"open"}},        // an unclosed quote runs to the end
      {"\"ab\"cd", {"ab", "cd"}},  // text after a closing quote starts a new item
      {"1\r\n2\r\n", {"1", "2"}},  // lines of a CSV file
      {std::string("a\0b", 3), {"a", "b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::SplitCommaList(c.text), c.items) << "text: [" << c.text << "]";
  }
}

}  // namespace
}  // namespace vx_test
