// The one-key read of a data file against the whole store: the same value for every image,
// damaged and inconsistent ones included.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "geometry/crc32.h"
#include "geometry/dat_file.h"
#include "platform/fs.h"
#include "tests/support/temp_dir.h"

namespace vx_test {
namespace {

void PutInt32(std::string& s, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A file image around a plain body: header, the body scrambled, the CRC.
std::string ImageOf(const std::string& body) {
  std::string image("VLDF\x01\x00\x00\x00", 8);
  image += body;
  ScrambleBuffer(reinterpret_cast<unsigned char*>(image.data()) + kDatFileHeaderSize, body.size());
  PutInt32(image, Crc32(image));
  return image;
}

TEST(FindDatImageValue, ReadsWhatTheStoreReads) {
  const std::vector<std::string> names = {"S",     "s", "T", "a", "A", "a=b",
                                          "A=B=c", "",  "=", "b", "ab"};
  std::mt19937 rng(20250314);
  auto pick = [&] { return names[rng() % names.size()]; };
  vx_test::TempDir dir;
  const std::string path = dir.Path("v.dat");
  for (int round = 0; round < 3000; ++round) {
    std::string body;
    const int sections = static_cast<int>(rng() % 4);
    PutInt32(body, static_cast<std::uint32_t>(sections));
    for (int i = 0; i < sections; ++i) {
      const std::string name = pick();
      PutInt32(body, static_cast<std::uint32_t>(name.size()));
      body += name;
      const int entries = static_cast<int>(rng() % 5);
      PutInt32(body, static_cast<std::uint32_t>(entries));
      for (int j = 0; j < entries; ++j) {
        for (const std::string& text : {pick(), pick()}) {
          PutInt32(body, static_cast<std::uint32_t>(text.size()));
          body += text;
        }
      }
    }
    switch (rng() % 6) {  // damage: a changed body byte, a cut body, trailing bytes
      case 0:
        if (!body.empty()) body[rng() % body.size()] = static_cast<char>(rng());
        break;
      case 1:
        body.resize(rng() % (body.size() + 1));
        break;
      case 2:
        body += "xyz";
        break;
      default:
        break;
    }
    std::string image = ImageOf(body);
    if (rng() % 8 == 0) image[rng() % image.size()] ^= 1;  // a CRC that fails
    platform::ReplaceFileAtomically(path, image);
    const TDatFile store(path);
    for (const char* section : {"S", "t", "a=b", ""}) {
      for (const std::string& key : names) {
        const std::string want = store.ReadString(section, key, "<none>");
        ASSERT_EQ(ReadDatFileValue(path, section, key, "<none>"), want)
            << testing::PrintToString(body) << " [" << section << "] " << key;
        const std::optional<std::string> found = FindDatImageValue(image, section, key);
        ASSERT_EQ(found.value_or("<none>"), want);
      }
    }
  }
  EXPECT_EQ(ReadDatFileValue(dir.Path("missing.dat"), "S", "a", "<none>"), "<none>");
}

// ReadDatFileValue reads into one buffer kept between calls: calls from several threads at once
// each still read their own file.
TEST(ReadDatFileValue, CallsAtOnceEachReadTheirOwnFile) {
  constexpr int kThreads = 4;
  constexpr int kCalls = 300;
  const auto key = [](int i) { return std::string(1, 'k').append(std::to_string(i)); };
  const auto value = [](int t, int i) {
    return std::to_string(t).append(1, ':').append(std::to_string(i));
  };
  vx_test::TempDir dir;
  std::vector<std::string> paths;
  for (int t = 0; t < kThreads; ++t) {
    TDatSection s{"S", {}};  // files of different sizes, so a shared buffer would change size
    for (int i = 0; i < 100 * (t + 1); ++i) s.Lines.push_back(key(i).append(1, '=') + value(t, i));
    paths.push_back(dir.Path(std::to_string(t).append(".dat")));
    platform::ReplaceFileAtomically(paths.back(), EncodeDatImage({s}));
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int call = 0; call < kCalls; ++call) {
        const int i = call % (100 * (t + 1));
        if (ReadDatFileValue(paths[t], "S", key(i), "<none>") != value(t, i)) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace vx_test
