#include "geometry/dat_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "geometry/crc32.h"
#include "platform/fs.h"
#include "tests/support/failing_fs.h"
#include "tests/support/temp_dir.h"
#include "writer_process.h"

namespace vx_test {
namespace {

std::string FromHex(std::string_view hex) {
  std::string out;
  int high = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      v = c - 'a' + 10;
    } else {
      continue;  // spaces and line breaks
    }
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

std::string ToHex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::string out;
  EXPECT_TRUE(platform::ReadWholeFile(path, out)) << path;
  return out;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << path;
}

void PutLe32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// A file image around a plain body: header with the given version and reserved words, the body
// scrambled from offset 8, and a CRC that matches.
std::string ImageOf(std::string_view plain_body, std::uint16_t version = 1,
                    std::uint16_t reserved = 0) {
  std::string image = "VLDF";
  image.push_back(static_cast<char>(version & 0xFF));
  image.push_back(static_cast<char>(version >> 8));
  image.push_back(static_cast<char>(reserved & 0xFF));
  image.push_back(static_cast<char>(reserved >> 8));
  image.append(plain_body);
  ScrambleBuffer(reinterpret_cast<unsigned char*>(image.data()) + 8, image.size() - 8);
  PutLe32(image, Crc32(image));
  return image;
}

// A plain body built from 32-bit fields and texts: numbers go in as little-endian words, texts
// as their bytes (write the length yourself to make it lie).
struct Body {
  std::string bytes;
  Body& N(std::int64_t v) {
    PutLe32(bytes, static_cast<std::uint32_t>(v));
    return *this;
  }
  Body& T(std::string_view text) {
    bytes.append(text);
    return *this;
  }
  Body& Text(std::string_view text) { return N(static_cast<std::int64_t>(text.size())).T(text); }
};

// "k" and the number (built by append: g++ 12 warns falsely on "k" + std::string at -O2).
std::string KeyNumber(std::size_t i) {
  std::string key = "k";
  key.append(std::to_string(i));
  return key;
}

// The sections of a saved file, read by the format's reader.
std::vector<TDatSection> StoredSections(const std::string& path) {
  std::vector<TDatSection> sections;
  EXPECT_TRUE(DecodeDatImage(ReadFile(path), sections)) << path;
  return sections;
}

// Whether a store on `path` loads as empty: its first write saves that one entry alone.
bool LoadsEmpty(const std::string& path) {
  TDatFile store(path);
  store.WriteString("probe", "k", "v");
  const std::vector<TDatSection> saved = StoredSections(path);
  return saved.size() == 1 && saved[0].name == "probe" &&
         saved[0].lines == std::vector<std::string>{"k=v"};
}

// The names of the kept copies of a damaged "vorlix_15.dat" in a folder.
std::vector<std::string> KeptCopies(const vx_test::TempDir& dir) {
  std::vector<std::string> kept;
  for (const std::string& name : dir.List(dir.Path(""))) {
    if (name.rfind("vorlix_15.dat.damaged-", 0) == 0) kept.push_back(name);
  }
  return kept;
}

// The sample store of the golden file.
void WriteSample(const std::string& path) {
  TDatFile store(path);
  store.WriteString("BaseAngleTime", "600000.SH", "230101.0930");
  store.WriteString("zeroPointShift", "600000_1.SH", "-15");
}

// The sample store as saved. A change here means that files already stored by either
// deliverable would no longer be read: change the format or kScrambleKey only with a migration.
constexpr std::string_view kGoldenHex =
    "564c4446010000009e8d0acaa1f921c10ea3edb8e0635901f9d963a7c9f821c14ccb9edda13b0e5dacbd3ae4"
    "ffb12ac14cc2acee913c0e5cb2bd33f99cf721c14cb8fbafce5d5104f2f959a2c59f55c04cc29ed6a10d3e5b"
    "acbd3afa9ca610ef1f8a9ddda10d135ca9c66524ae";

TEST(ScrambleTest, KeyRepeatsEverySixteenBytesAndUndoesItself) {
  std::string buf(40, '\0');
  auto* p = reinterpret_cast<unsigned char*>(buf.data());
  ScrambleBuffer(p, buf.size());
  for (std::size_t i = 0; i < buf.size(); ++i) EXPECT_EQ(p[i], kScrambleKey[i % 16]) << i;
  ScrambleBuffer(p, buf.size());
  EXPECT_EQ(buf, std::string(40, '\0'));
}

TEST(TextRecordTest, WritesLengthThenBytes) {
  std::string image;
  WriteStreamString(image, "");
  WriteStreamString(image, "ab=");
  EXPECT_EQ(ToHex(image),
            "00000000"
            "03000000"
            "61623d");
}

TEST(TextRecordTest, ReaderNeverLeavesTheBuffer) {
  struct Case {
    std::string bytes;
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {Body().N(0).bytes, true, ""},
      {Body().Text("abc").bytes, true, "abc"},
      {Body().Text("abc").T("zz").bytes, true, "abc"},
      {Body().N(4).T("abc").bytes, false, ""},           // one byte short
      {Body().N(-1).T("abcd").bytes, false, ""},         // negative length
      {Body().N(INT32_MIN).T("abcd").bytes, false, ""},  // most negative length
      {Body().N(INT32_MAX).T("abcd").bytes, false, ""},  // far past the end
      {std::string("\x01\x00\x00", 3), false, ""},       // no room for the length
      {std::string(), false, ""},
  };
  for (const auto& c : cases) {
    DatReader reader(c.bytes);
    std::string_view text = "unchanged";
    EXPECT_EQ(reader.ReadText(text), c.ok) << ToHex(c.bytes);
    if (c.ok) {
      EXPECT_EQ(text, c.text);
      EXPECT_EQ(reader.Remaining(), c.bytes.size() - 4 - c.text.size());
    } else {
      EXPECT_EQ(text, "unchanged");
      EXPECT_EQ(reader.Remaining(), c.bytes.size()) << "a failed read moves nothing";
    }
  }
}

TEST(DatFileTest, GoldenFile) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("vorlix_15.dat");
  WriteSample(path);
  EXPECT_EQ(ToHex(ReadFile(path)), kGoldenHex);

  WriteFile(path, FromHex(kGoldenHex));
  TDatFile store(path);
  EXPECT_EQ(store.ReadString("BaseAngleTime", "600000.SH", "?"), "230101.0930");
  EXPECT_EQ(store.ReadString("zeroPointShift", "600000_1.SH", "?"), "-15");
}

TEST(DatFileTest, EverySingleByteChangeLoadsAsEmptyStore) {
  const std::string golden = FromHex(kGoldenHex);
  std::vector<TDatSection> sections;
  ASSERT_TRUE(DecodeDatImage(golden, sections));
  ASSERT_EQ(sections.size(), 2u);
  for (std::size_t at = 0; at < golden.size(); ++at) {
    for (int delta = 1; delta < 256; ++delta) {
      std::string changed = golden;
      changed[at] = static_cast<char>(changed[at] ^ delta);
      EXPECT_FALSE(DecodeDatImage(changed, sections)) << "offset " << at << " xor " << delta;
      EXPECT_TRUE(sections.empty());
    }
  }
  // The same through files, one change per byte.
  vx_test::TempDir dir;
  const std::string path = dir.Path("changed.dat");
  for (std::size_t at = 0; at < golden.size(); ++at) {
    std::string changed = golden;
    changed[at] = static_cast<char>(~changed[at]);
    WriteFile(path, changed);
    EXPECT_EQ(TDatFile(path).ReadString("BaseAngleTime", "600000.SH", "def"), "def");
    EXPECT_TRUE(LoadsEmpty(path)) << "offset " << at;
  }
}

TEST(DatFileTest, HeaderWordsAndShortFiles) {
  const std::string body = Body().N(1).Text("BaseAngleTime").N(1).Text("k").Text("v").bytes;
  struct Case {
    const char* what;
    std::string image;
    bool loads;
  };
  std::vector<Case> cases = {
      {"version 1", ImageOf(body, 1), true},
      {"version 0", ImageOf(body, 0), true},
      {"version 2", ImageOf(body, 2), false},
      {"version 65535", ImageOf(body, 65535), false},
      {"version 256", ImageOf(body, 256), false},
      {"reserved word set", ImageOf(body, 1, 0xBEEF), true},
      {"other magic", "VLDG" + ImageOf(body).substr(4), false},
  };
  // Fix the CRC of the foreign magic so that only the magic test rejects it.
  {
    std::string& img = cases.back().image;
    img.resize(img.size() - 4);
    PutLe32(img, Crc32(img));
  }
  const std::string empty_store = ImageOf(Body().N(0).bytes);
  for (std::size_t len = 0; len < 16; ++len) {
    cases.push_back({"short file", empty_store.substr(0, len), false});
  }
  vx_test::TempDir dir;
  const std::string path = dir.Path("h.dat");
  for (const auto& c : cases) {
    WriteFile(path, c.image);
    TDatFile store(path);
    EXPECT_EQ(store.ReadString("basEANGLEtime", "K", "default"), c.loads ? "v" : "default")
        << c.what << " (" << c.image.size() << " bytes)";
  }
}

TEST(DatFileTest, StoreWithoutSectionsIsSixteenBytes) {
  const std::string image = EncodeDatImage({});
  ASSERT_EQ(image.size(), 16u);
  EXPECT_EQ(image, ImageOf(Body().N(0).bytes));
  EXPECT_EQ(ToHex(image.substr(0, 12)),
            "564c4446"
            "0100"
            "0000"
            "9c8d0aca");

  vx_test::TempDir dir;
  const std::string path = dir.Path("empty.dat");
  WriteFile(path, image);
  std::vector<TDatSection> sections{{"x", {"a=b"}}};
  EXPECT_TRUE(DecodeDatImage(image, sections));
  EXPECT_TRUE(sections.empty());
  EXPECT_TRUE(LoadsEmpty(path));
}

// Counts and lengths that are negative or run past the body, each under a matching CRC.
TEST(DatFileTest, InconsistentBodyLoadsAsEmptyStore) {
  struct Case {
    const char* what;
    Body body;
    bool loads;
  };
  const Case cases[] = {
      {"well formed", Body().N(1).Text("S").N(1).Text("k").Text("v"), true},
      {"bytes after the last section", Body().N(1).Text("S").N(0).T("junk"), true},
      {"negative section count", Body().N(-1), false},
      {"most negative section count", Body().N(INT32_MIN), false},
      {"section count past the body", Body().N(2).Text("S").N(0), false},
      {"huge section count", Body().N(INT32_MAX).Text("S").N(0), false},
      {"negative name length", Body().N(1).N(-3).T("abc").N(0), false},
      {"name length past the body", Body().N(1).N(9).T("S").N(0), false},
      {"name without entry count", Body().N(1).Text("S"), false},
      {"negative entry count", Body().N(1).Text("S").N(-1), false},
      {"entry count past the body", Body().N(1).Text("S").N(2).Text("k").Text("v"), false},
      {"huge entry count", Body().N(1).Text("S").N(INT32_MAX).Text("k").Text("v"), false},
      {"negative key length", Body().N(1).Text("S").N(1).N(-1).Text("v"), false},
      {"key length past the body", Body().N(1).Text("S").N(1).N(100).T("k").Text("v"), false},
      {"key without value", Body().N(1).Text("S").N(1).Text("k"), false},
      {"negative value length", Body().N(1).Text("S").N(1).Text("k").N(INT32_MIN), false},
      {"value length past the body", Body().N(1).Text("S").N(1).Text("k").N(2).T("v"), false},
      {"no section count", Body(), false},
  };
  vx_test::TempDir dir;
  const std::string path = dir.Path("b.dat");
  for (const auto& c : cases) {
    const std::string image = ImageOf(c.body.bytes);
    std::vector<TDatSection> sections;
    EXPECT_EQ(DecodeDatImage(image, sections), c.loads) << c.what;
    WriteFile(path, image);
    EXPECT_EQ(LoadsEmpty(path), !c.loads) << c.what;
  }
}

TEST(DatFileTest, MissingFileReadsDefaultsAndFirstWriteCreatesFolders) {
  vx_test::TempDir dir;
  const std::string path =
      dir.Path("a") + platform::PathSeparator() + "b" + platform::PathSeparator() + "vorlix_15.dat";
  TDatFile store(path);
  EXPECT_EQ(store.ReadString("BaseAngleTime", "600000.SH", "def"), "def");
  EXPECT_EQ(store.ReadString("zeroPointShift", "600000_1.SH", "def"), "def");
  EXPECT_FALSE(platform::FileExists(path));

  store.WriteString("BaseAngleTime", "600000.SH", "230101.0930");
  EXPECT_TRUE(platform::FileExists(path));
  EXPECT_EQ(StoredSections(path).size(), 1u) << "ReadString creates no section";
  EXPECT_EQ(dir.List(dir.Path("a") + platform::PathSeparator() + "b"),
            std::vector<std::string>{"vorlix_15.dat"});
  EXPECT_EQ(TDatFile(path).ReadString("BaseAngleTime", "600000.SH", "def"), "230101.0930");
}

// A file that exists but could not be read (held by another program, or its read ran out of
// memory) reads as empty and is never saved over; the next store that reads it sees every entry.
TEST(DatFileTest, StoreThatCouldNotReadItsFileNeverSavesOverIt) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("vorlix_15.dat");
  {
    TDatFile store(path);
    for (std::size_t i = 0; i < 20; ++i) store.WriteString("BaseAngleTime", KeyNumber(i), "1");
  }
  const std::string before = ReadFile(path);
  for (const auto how : {FailingRead::How::Fails, FailingRead::How::Throws}) {
    SCOPED_TRACE(how == FailingRead::How::Fails ? "read fails" : "read throws");
    FailingRead failing(path);
    TDatFile store(path);
    EXPECT_EQ(failing.Failed(), 1);
    EXPECT_FALSE(store.Saveable());
    EXPECT_EQ(store.ReadString("BaseAngleTime", "k0", "def"), "def");
    try {
      store.WriteString("BaseAngleTime", "new", "2");
      ADD_FAILURE() << "the write saved over a file it could not read";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code(), std::errc::io_error);
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(dir.List(dir.Path("")), std::vector<std::string>{"vorlix_15.dat"});
  }
  TDatFile again(path);
  EXPECT_TRUE(again.Saveable());
  EXPECT_EQ(again.ReadString("BaseAngleTime", "k19", "def"), "1");
  again.WriteString("BaseAngleTime", "new", "2");
  ASSERT_EQ(StoredSections(path).size(), 1u);
  EXPECT_EQ(StoredSections(path)[0].lines.size(), 21u);

  // Through the system: a name that exists but is no file cannot be read; a missing folder is a
  // missing file.
  const std::string folder = dir.Path("folder.dat");
  std::filesystem::create_directory(folder);
  EXPECT_FALSE(TDatFile(folder).Saveable());
  EXPECT_TRUE(TDatFile(dir.Path("none") + platform::PathSeparator() + "x.dat").Saveable());
}

// A file that was read but failed its checks: the first save keeps its bytes beside it under a
// name of its own, never one kept before, and then replaces it. An empty file holds nothing to
// keep.
TEST(DatFileTest, DamagedFileIsKeptBesideBeforeTheFirstSave) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("vorlix_15.dat");
  const std::string golden = FromHex(kGoldenHex);
  std::string flipped = golden;
  flipped[20] = static_cast<char>(flipped[20] ^ 1);
  const std::string newer = ImageOf(Body().N(0).bytes, /*version=*/2);
  // Header and CRC pass, the body fails after it was unscrambled: kept as it was on disk.
  const std::string inconsistent = ImageOf(Body().N(1).Text("S").N(2).Text("k").Text("v").bytes);
  const std::string damaged[] = {flipped, newer, golden.substr(0, 10), inconsistent};
  std::vector<std::string> kept_before;
  for (const std::string& bytes : damaged) {
    SCOPED_TRACE(ToHex(bytes));
    WriteFile(path, bytes);
    TDatFile store(path);
    EXPECT_TRUE(store.Saveable());
    store.WriteString("BaseAngleTime", "600000.SH", "230101.0930");
    store.WriteString("BaseAngleTime", "600001.SH", "230101.0931");  // a second save keeps none
    const std::vector<std::string> names = dir.List(dir.Path(""));
    const std::vector<std::string> kept = KeptCopies(dir);
    ASSERT_EQ(kept.size(), kept_before.size() + 1);
    ASSERT_EQ(names.size(), kept.size() + 1) << "the file and the kept copies, nothing else";
    for (const std::string& name : kept) {
      if (std::find(kept_before.begin(), kept_before.end(), name) == kept_before.end()) {
        EXPECT_EQ(ReadFile(dir.Path(name)), bytes) << name;
      }
    }
    kept_before = kept;
    TDatFile saved(path);
    EXPECT_EQ(saved.ReadString("BaseAngleTime", "600000.SH", "def"), "230101.0930");
    // The store loaded empty: its saves hold its two entries alone.
    ASSERT_EQ(StoredSections(path).size(), 1u);
    EXPECT_EQ(StoredSections(path)[0].lines.size(), 2u);
  }
  // Every copy kept earlier still holds its bytes.
  for (std::size_t i = 0; i < kept_before.size(); ++i) {
    std::vector<std::string> contents;
    for (const auto& name : kept_before) contents.push_back(ReadFile(dir.Path(name)));
    EXPECT_NE(std::find(contents.begin(), contents.end(), damaged[i]), contents.end()) << i;
  }

  WriteFile(path, "");
  TDatFile(path).WriteString("BaseAngleTime", "600000.SH", "1");
  EXPECT_EQ(dir.List(dir.Path("")).size(), kept_before.size() + 1) << "an empty file is not kept";
}

// A damaged file that cannot be replaced (another program holds it open, it is read-only): every
// store that loads it fails its save, and its bytes are kept beside it once. Other bytes, and a
// file that is no kept copy, do not count as kept.
TEST(DatFileTest, DamagedFileIsKeptOnceWhileItsReplaceKeepsFailing) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("vorlix_15.dat");
  std::string damaged = FromHex(kGoldenHex);
  damaged[20] = static_cast<char>(damaged[20] ^ 1);
  // A copy still being written (its temporary file) holds the same bytes but is no kept copy.
  const std::string writing = "vorlix_15.dat.damaged-20250314-093015-7-0.7-0.tmp";
  WriteFile(dir.Path(writing), damaged);
  WriteFile(path, damaged);
  {
    FailingReplace failing(path);
    for (int call = 0; call < 4; ++call) {
      TDatFile store(path);
      EXPECT_THROW(store.WriteString("BaseAngleTime", "600000.SH", "230101.0930"),
                   std::system_error);
    }
    EXPECT_EQ(failing.Failed(), 4);
  }
  std::vector<std::string> kept = KeptCopies(dir);
  kept.erase(std::remove(kept.begin(), kept.end(), writing), kept.end());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadFile(dir.Path(kept[0])), damaged);
  EXPECT_EQ(ReadFile(path), damaged);

  std::string other = damaged;
  other[21] = static_cast<char>(other[21] ^ 1);
  WriteFile(path, other);
  {
    FailingReplace failing(path);
    EXPECT_THROW(TDatFile(path).WriteString("BaseAngleTime", "600000.SH", "230101.0930"),
                 std::system_error);
  }
  EXPECT_EQ(KeptCopies(dir).size(), 3u) << "other bytes get a copy of their own";
  TDatFile(path).WriteString("BaseAngleTime", "600000.SH", "230101.0930");
  EXPECT_EQ(KeptCopies(dir).size(), 3u);
  EXPECT_EQ(TDatFile(path).ReadString("BaseAngleTime", "600000.SH", "def"), "230101.0930");
}

TEST(DatFileTest, NamesAndKeysIgnoreLetterCase) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("c.dat");
  {
    TDatFile store(path);
    store.WriteString("BaseAngleTime", "600000.SH", "1");
    store.WriteString("baseangletime", "600000.sh", "2");
    EXPECT_EQ(store.ReadString("BASEANGLETIME", "600000.Sh", "?"), "2");
  }
  const std::vector<TDatSection> saved = StoredSections(path);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "BaseAngleTime");
  EXPECT_EQ(saved[0].lines, std::vector<std::string>{"600000.sh=2"});
  // Only ASCII letters fold.
  EXPECT_EQ(TDatFile(path).ReadString("BaseAngleTim\xC5", "600000.sh", "?"), "?");
  EXPECT_TRUE(SameText("aZ09_.", "Az09_."));
  EXPECT_FALSE(SameText("\xE4", "\xC4"));
  EXPECT_FALSE(SameText("a", "a "));
}

TEST(DatFileTest, ValuesRoundTripThroughTheFile) {
  const std::string values[] = {
      "",
      "a=b",
      "==",
      "line1\r\nline2",
      "\n",
      "x\ry",
      "  padded  ",
      std::string("nul\0byte", 8),
      "\xE4\xB8\xAD\xFF",
      std::string(70000, 'v'),
  };
  vx_test::TempDir dir;
  const std::string path = dir.Path("v.dat");
  {
    TDatFile store(path);
    for (std::size_t i = 0; i < std::size(values); ++i) {
      store.WriteString("S", KeyNumber(i), values[i]);
    }
  }
  TDatFile store(path);
  for (std::size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(store.ReadString("S", KeyNumber(i), "default"), values[i]) << i;
  }
  EXPECT_EQ(store.ReadString("S", "k0", "default"), "") << "empty value is not the default";
}

TEST(DatFileTest, KeyHoldingEqualsSignSplitsAtTheFirstOne) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("e.dat");
  {
    TDatFile store(path);
    store.WriteString("S", "a=b", "v");
    EXPECT_EQ(store.ReadString("S", "a=b", "def"), "def");
    store.WriteString("S", "a=b", "w");  // never found again, so appended once more
    EXPECT_EQ(StoredSections(path)[0].lines, (std::vector<std::string>{"a=b=v", "a=b=w"}));
  }
  TDatFile store(path);
  EXPECT_EQ(store.ReadString("S", "a=b", "def"), "def");
  EXPECT_EQ(store.ReadString("S", "a", "def"), "b=v");
  EXPECT_EQ(StoredSections(path)[0].lines, (std::vector<std::string>{"a=b=v", "a=b=w"}));
}

TEST(DatFileTest, DuplicatesUseTheFirstAndAreKept) {
  const std::vector<TDatSection> stored = {
      {"Sec", {"k=1", "K=2", "other=x"}},
      {"SEC", {"k=3"}},
  };
  vx_test::TempDir dir;
  const std::string path = dir.Path("d.dat");
  WriteFile(path, EncodeDatImage(stored));
  {
    TDatFile store(path);
    EXPECT_EQ(store.ReadString("sec", "k", "?"), "1");
    store.WriteString("sec", "K", "9");
  }
  const std::vector<TDatSection> s = StoredSections(path);
  ASSERT_EQ(s.size(), 2u) << "loading keeps duplicate sections";
  EXPECT_EQ(s[0].name, "Sec");
  EXPECT_EQ(s[0].lines, (std::vector<std::string>{"K=9", "K=2", "other=x"}));
  EXPECT_EQ(s[1].name, "SEC");
  EXPECT_EQ(s[1].lines, std::vector<std::string>{"k=3"});
}

TEST(DatFileTest, WriteWithUnchangedValueStillSaves) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("u.dat");
  TDatFile store(path);
  store.WriteString("S", "k", "v");
  ASSERT_TRUE(platform::RemoveFile(path));
  store.WriteString("S", "k", "v");
  EXPECT_TRUE(platform::FileExists(path));
}

// The folder part of the path is an existing file, so no folder can be made and nothing can be
// written there (whoever runs the test).
TEST(DatFileTest, FailedSaveRaisesAndLeavesNothingBehind) {
  vx_test::TempDir dir;
  const std::string blocker = dir.Path("blocker");
  WriteFile(blocker, "not a folder");
  const std::string path = blocker + platform::PathSeparator() + "vorlix_15.dat";
  TDatFile store(path);
  EXPECT_THROW(store.WriteString("S", "k", "v"), std::system_error);
  EXPECT_EQ(store.ReadString("S", "k", "?"), "v") << "the store keeps the change";
  EXPECT_EQ(dir.List(dir.Path("")), std::vector<std::string>{"blocker"});
  EXPECT_EQ(ReadFile(blocker), "not a folder");
}

// An existing file whose folder is taken away between load and save: the save raises, and the
// old file comes back unchanged with no temporary file beside it.
TEST(DatFileTest, FailedSaveKeepsTheOldFile) {
  vx_test::TempDir dir;
  const std::string folder = dir.Path("db");
  const std::string path = folder + platform::PathSeparator() + "vorlix_15.dat";
  WriteSample(path);
  const std::string before = ReadFile(path);

  TDatFile store(path);
  std::filesystem::rename(folder, dir.Path("db.away"));
  WriteFile(folder, "now a file");
  EXPECT_THROW(store.WriteString("BaseAngleTime", "600000.SH", "991231.2359"), std::system_error);
  ASSERT_TRUE(platform::RemoveFile(folder));
  std::filesystem::rename(dir.Path("db.away"), folder);

  EXPECT_EQ(dir.List(folder), std::vector<std::string>{"vorlix_15.dat"});
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(dir.List(dir.Path("")), std::vector<std::string>{"db"});
}

// A second process saves the file thousands of times while this one keeps loading it: every
// load must see a complete file (old or new), never a missing or torn one, and the generations
// seen never go back.
TEST(DatFileTest, ReaderNeverSeesAMissingFileWhileAnotherProcessSaves) {
  constexpr int kSaves = 2000;
  vx_test::TempDir dir;
  const std::string path = dir.Path("shared.dat");
  {
    TDatFile store(path);
    for (int i = 0; i < 50; ++i) store.GetSection("Pad").push_back(KeyNumber(i) + "=x");
    store.WriteString("S", "gen", "0");
  }

  std::string command =
      std::string("\"") + VX_DAT_FILE_WRITER + "\" \"" + path + "\" " + std::to_string(kSaves);
#ifdef VX_DAT_FILE_WRITER_LAUNCHER
  command = std::string(VX_DAT_FILE_WRITER_LAUNCHER) + " " + command;
#endif
#ifdef _WIN32
  command = "\"" + command + "\"";  // cmd /c strips one outer pair of quotes
#endif
  std::atomic<bool> done{false};
  int exit_code = -1;
  std::thread writer([&] {
    exit_code = std::system(command.c_str());
    done = true;
  });

  long last = 0;
  long loads = 0;
  long failures = 0;
  while (!done) {
    TDatFile store(path);
    const std::string gen = store.ReadString("S", "gen", "");
    if (gen.empty() || store.ReadString("Pad", "k49", "") != "x") {
      ++failures;
      continue;
    }
    const long g = std::stol(gen);
    if (g < last) ++failures;
    last = g;
    ++loads;
  }
  writer.join();
  EXPECT_EQ(exit_code, 0) << command;
  EXPECT_EQ(failures, 0) << "of " << loads << " loads";
  EXPECT_GT(loads, 0);
  EXPECT_EQ(TDatFile(path).ReadString("S", "gen", ""), std::to_string(kSaves));
  EXPECT_EQ(dir.List(dir.Path("")), std::vector<std::string>{"shared.dat"});
}

// The temporary files in a folder that belong to the writer process `id`.
std::vector<std::string> TempFilesOf(const vx_test::TempDir& dir, std::uint32_t id) {
  std::vector<std::string> names;
  const std::string prefix = "shared.dat." + std::to_string(id) + "-";
  for (const std::string& name : dir.List(dir.Path(""))) {
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// A writer stopped in the middle of a save keeps its temporary file through another process's
// save; once it has been killed, the next save removes the file it left.
TEST(DatFileTest, SaveRemovesTheTemporaryFileOfAKilledWriterOnly) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("shared.dat");
  TDatFile(path).WriteString("S", "gen", "0");

  // Saves of 4 MB spend most of their time writing the temporary file.
  vx_test::WriterProcess writer(VX_DAT_FILE_WRITER, {path, "1000000", "4000000"});
  ASSERT_TRUE(writer.Started());
  std::vector<std::string> left;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (left.empty() && std::chrono::steady_clock::now() < deadline) {
    if (TempFilesOf(dir, writer.Id()).empty()) continue;
    writer.Stop();
    left = TempFilesOf(dir, writer.Id());
    if (left.empty()) writer.Continue();  // its save ended just then: catch the next one
  }
  ASSERT_EQ(left.size(), 1u) << "the writer was never caught in the middle of a save";

  TDatFile(path).WriteString("S", "other", "1");
  EXPECT_EQ(TempFilesOf(dir, writer.Id()), left) << "the stopped writer still runs";

  writer.Kill();
  TDatFile(path).WriteString("S", "other", "2");
  EXPECT_EQ(dir.List(dir.Path("")), std::vector<std::string>{"shared.dat"});
  EXPECT_EQ(TDatFile(path).ReadString("S", "other", ""), "2");
}

// Temporary files of an earlier process with the same id in the way of a new writer's first
// names: the save takes the next free name and succeeds.
TEST(DatFileTest, SaveSucceedsPastTemporaryNamesTakenByAnEarlierProcessOfTheSameId) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("shared.dat");
  vx_test::WriterProcess writer(VX_DAT_FILE_WRITER, {path, "collide"});
  ASSERT_TRUE(writer.Started());
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(TDatFile(path).ReadString("S", "gen", ""), "collided");
}

// The one-key read of a data file against the whole store: the same value for every image,
// damaged and inconsistent ones included.
TEST(ReadDatFileValue, ReadsWhatTheStoreReads) {
  const std::vector<std::string> names = {"S",     "s", "T", "a", "A", "a=b",
                                          "A=B=c", "",  "=", "b", "ab"};
  std::mt19937 rng(20250314);
  auto pick = [&] { return names[rng() % names.size()]; };
  vx_test::TempDir dir;
  const std::string path = dir.Path("v.dat");
  for (int round = 0; round < 3000; ++round) {
    std::string body;
    const int sections = static_cast<int>(rng() % 4);
    PutLe32(body, static_cast<std::uint32_t>(sections));
    for (int i = 0; i < sections; ++i) {
      const std::string name = pick();
      PutLe32(body, static_cast<std::uint32_t>(name.size()));
      body += name;
      const int entries = static_cast<int>(rng() % 5);
      PutLe32(body, static_cast<std::uint32_t>(entries));
      for (int j = 0; j < entries; ++j) {
        for (const std::string& text : {pick(), pick()}) {
          PutLe32(body, static_cast<std::uint32_t>(text.size()));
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
    for (int i = 0; i < 100 * (t + 1); ++i) s.lines.push_back(key(i).append(1, '=') + value(t, i));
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
