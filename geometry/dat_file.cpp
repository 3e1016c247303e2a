#include "geometry/dat_file.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "common/store_file.h"
#include "geometry/crc32.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace {

void PutUInt16(std::string& image, std::uint16_t v) {
  image.push_back(static_cast<char>(v & 0xFFu));
  image.push_back(static_cast<char>((v >> 8) & 0xFFu));
}

void PutUInt32(std::string& image, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8)
    image.push_back(static_cast<char>((v >> shift) & 0xFFu));
}

// Counts and lengths are signed 32-bit fields.
void PutCount(std::string& image, std::size_t count) {
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("parameter data file: count or length too large");
  }
  PutUInt32(image, static_cast<std::uint32_t>(count));
}

// The key of a line: its text before the first "=" (the whole line when it holds none).
std::string_view KeyOf(std::string_view line) { return line.substr(0, line.find('=')); }

// SameText(KeyOf(line), key) without searching the line for "=": the line's key is `key` when the
// line begins with it (ASCII letter case aside), ends there or goes on with "=", and `key` holds
// no "=" itself. A line of another length or initial is turned down by its first bytes.
bool KeyOfLineIs(std::string_view line, std::string_view key) {
  const std::size_t n = key.size();
  if (line.size() < n || (line.size() > n && line[n] != '=')) return false;
  return SameText(line.substr(0, n), key) && key.find('=') == std::string_view::npos;
}

// The time now (UTC) as "yyyymmdd-hhmmss".
std::string UtcStamp() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss hms{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return text;
}

// The first section of that name in a const or a changeable list; nullptr when there is none.
template <typename Sections>
auto FindSection(Sections& sections, std::string_view name) -> decltype(sections.data()) {
  for (auto& s : sections) {
    if (SameText(s.name, name)) return &s;
  }
  return nullptr;
}

constexpr std::string_view kDamagedInfix = ".damaged-";

// Whether a copy kept earlier beside the file holds exactly `image`. Only names as
// TDatFile::KeepDamagedFile gives them count ("<name>.damaged-" and then digits and "-"): a
// temporary file of a copy still being written is none.
bool DamagedCopyExists(const std::string& file_name, const std::string& image) {
  const std::string folder = platform::FolderOf(file_name);
  const std::string prefix = file_name.substr(folder.size()).append(kDamagedInfix);
  std::string bytes;
  for (const std::string& name : platform::FindFiles(folder, prefix, "")) {
    const std::string_view stamp = std::string_view(name).substr(prefix.size());
    if (stamp.empty() || stamp.find_first_not_of("0123456789-") != std::string_view::npos) {
      continue;
    }
    if (platform::ReadFileContents(folder + name, bytes) == platform::FileRead::Read &&
        bytes == image) {
      return true;
    }
  }
  return false;
}

}  // namespace

void ScrambleBuffer(unsigned char* bytes, std::size_t count) {
  constexpr std::size_t kKeySize = kScrambleKey.size();
  std::size_t i = 0;
  for (; i + kKeySize <= count; i += kKeySize) {
    for (std::size_t k = 0; k < kKeySize; ++k) bytes[i + k] ^= kScrambleKey[k];
  }
  for (std::size_t k = 0; i < count; ++i, ++k) bytes[i] ^= kScrambleKey[k];
}

void WriteStreamString(std::string& image, std::string_view text) {
  PutCount(image, text.size());
  image.append(text);
}

bool DatReader::ReadInt32(std::int32_t& value) {
  if (Remaining() < 4) return false;
  const std::uint32_t u = Le32(reinterpret_cast<const unsigned char*>(bytes_.data() + pos_));
  pos_ += 4;
  value = static_cast<std::int32_t>(u);  // two's complement, defined since C++20
  return true;
}

bool DatReader::ReadText(std::string_view& text) {
  if (Remaining() < 4) return false;
  const std::uint32_t u = Le32(reinterpret_cast<const unsigned char*>(bytes_.data() + pos_));
  if (u > 0x7FFFFFFFu || u > Remaining() - 4) return false;  // negative, or past the end
  text = bytes_.substr(pos_ + 4, u);
  pos_ += 4 + u;
  return true;
}

std::string EncodeDatImage(const std::vector<TDatSection>& sections) {
  std::size_t size = kDatFileMinSize;
  for (const auto& s : sections) {
    size += 8 + s.name.size();
    for (const auto& line : s.lines) size += 8 + line.size() - (line.find('=') != line.npos);
  }
  std::string image;
  image.reserve(size);
  image.append(kDatFileMagic.data(), kDatFileMagic.size());
  PutUInt16(image, kDatFileVersion);
  PutUInt16(image, 0);
  PutCount(image, sections.size());
  for (const auto& s : sections) {
    WriteStreamString(image, s.name);
    PutCount(image, s.lines.size());
    for (const auto& line : s.lines) {
      const std::size_t eq = line.find('=');
      const std::string_view l(line);
      WriteStreamString(image, l.substr(0, eq));
      WriteStreamString(image, eq == l.npos ? std::string_view() : l.substr(eq + 1));
    }
  }
  auto* bytes = reinterpret_cast<unsigned char*>(image.data());
  ScrambleBuffer(bytes + kDatFileHeaderSize, image.size() - kDatFileHeaderSize);
  PutUInt32(image, Crc32(image));
  return image;
}

namespace {

// The one reader of a file image. Checks the size, magic, version and CRC, unscrambles the body
// where it lies and walks every section and entry to the end of the last: `on_section(name)`
// for each section answers whether `on_entry(key, value)` is to see that section's entries
// (views into the image). False when a check fails or a count or length is negative or runs
// past the body; the image then holds its bytes as they were given.
template <typename OnSection, typename OnEntry>
bool WalkDatImage(std::string& image, OnSection&& on_section, OnEntry&& on_entry) {
  const std::size_t n = image.size();
  if (n < kDatFileMinSize) return false;
  if (std::memcmp(image.data(), kDatFileMagic.data(), kDatFileMagic.size()) != 0) return false;
  auto* bytes = reinterpret_cast<unsigned char*>(image.data());
  const unsigned version = bytes[4] | static_cast<unsigned>(bytes[5]) << 8;
  if (version > kDatFileVersion) return false;
  // bytes 6 and 7: the reserved word, not interpreted
  if (Le32(bytes + n - 4) != Crc32(bytes, n - 4)) return false;

  const std::size_t body_size = n - 4 - kDatFileHeaderSize;
  ScrambleBuffer(bytes + kDatFileHeaderSize, body_size);
  DatReader reader(std::string_view(image.data() + kDatFileHeaderSize, body_size));
  const auto walk = [&] {
    std::int32_t section_count = 0;
    if (!reader.ReadInt32(section_count) || section_count < 0) return false;
    std::string_view name;
    std::string_view key;
    std::string_view value;
    // Every record read consumes at least four bytes, so these loops end with the body even
    // when a count claims more than it holds.
    for (std::int32_t i = 0; i < section_count; ++i) {
      std::int32_t entry_count = 0;
      if (!reader.ReadText(name) || !reader.ReadInt32(entry_count) || entry_count < 0) {
        return false;
      }
      const bool entries_wanted = on_section(name);
      for (std::int32_t j = 0; j < entry_count; ++j) {
        if (!reader.ReadText(key) || !reader.ReadText(value)) return false;
        if (entries_wanted) on_entry(key, value);
      }
    }
    return true;
  };
  if (walk()) return true;
  ScrambleBuffer(bytes + kDatFileHeaderSize, body_size);  // scrambling undoes itself
  return false;
}

// DecodeDatImage on an image that it unscrambles where it lies; a failed decode leaves the image
// as it was given.
bool DecodeImageInPlace(std::string& image, std::vector<TDatSection>& sections) {
  sections.clear();
  std::vector<TDatSection> result;
  const bool ok = WalkDatImage(
      image,
      [&](std::string_view name) {
        result.emplace_back().name.assign(name);
        return true;
      },
      [&](std::string_view key, std::string_view value) {
        std::string& line = result.back().lines.emplace_back();
        line.reserve(key.size() + 1 + value.size());
        line.append(key).append(1, '=').append(value);
      });
  if (ok) sections = std::move(result);
  return ok;
}

}  // namespace

bool DecodeDatImage(std::string image, std::vector<TDatSection>& sections) {
  return DecodeImageInPlace(image, sections);
}

namespace {

// The one-key read of an image, which it unscrambles where it lies: the value of the first entry
// with that key in the first section of that name, as TDatFile reads it, without building the
// store. nullopt when the image does not decode or holds no such entry.
std::optional<std::string> FindValueInImage(std::string& image, std::string_view section,
                                            std::string_view key) {
  bool section_seen = false;  // only the first section of that name counts
  bool found = false;
  std::string_view found_key;
  std::string_view found_value;
  // The whole body is walked, so that an inconsistency after the entry still makes the image
  // read as empty.
  const bool ok = WalkDatImage(
      image,
      [&](std::string_view name) {
        const bool look = !section_seen && SameText(name, section);
        section_seen = section_seen || look;
        return look;
      },
      [&](std::string_view k, std::string_view v) {
        // The store keeps key "=" value as one line and takes the key up to its first "=".
        if (!found && KeyOfLineIs(k, key)) {
          found = true;
          found_key = k;
          found_value = v;
        }
      });
  if (!ok || !found) return std::nullopt;
  const std::size_t eq = found_key.find('=');
  if (eq == std::string_view::npos) return std::string(found_value);
  std::string value(found_key.substr(eq + 1));
  value.append(1, '=').append(found_value);
  return value;
}

// The image buffer of ReadDatFileValue, kept from call to call. A buffer the size of a large file
// taken from the heap and given back at each call can cost fresh pages at each call: a heap gives
// a large free block back to the system (Wine's does when it lies at the end of its committed
// memory, as in a host that has no other block of that size to reuse), and the next call commits
// and first touches every page again, under Wine several times the cost of reading the file. One
// call at a time uses the kept buffer; a call that finds it in use reads into a buffer of its own.
// A buffer grown past kKeptImageCapacity is given back after the call.
constexpr std::size_t kKeptImageCapacity = std::size_t{4} << 20;
std::mutex g_kept_image_mutex;
std::string g_kept_image;

}  // namespace

std::string ReadDatFileValue(const std::string& file_name, std::string_view section,
                             std::string_view key, std::string_view def) {
  // As TDatFile's load: whatever goes wrong reading the file reads as no entry.
  try {
    std::unique_lock<std::mutex> kept(g_kept_image_mutex, std::try_to_lock);
    std::string own;
    std::string& image = kept.owns_lock() ? g_kept_image : own;
    // A buffer grown past kKeptImageCapacity is given back however the call ends, also when
    // copying the value throws.
    struct GiveBackOversized {
      std::string& image;
      ~GiveBackOversized() {
        if (image.capacity() > kKeptImageCapacity) std::string().swap(image);
      }
    } give_back{image};
    if (platform::ReadFileContents(file_name, image) == platform::FileRead::Read) {
      if (auto value = FindValueInImage(image, section, key)) return std::move(*value);
    }
  } catch (...) {
  }
  return std::string(def);
}

TDatFile::TDatFile(std::string file_name) : FFileName(std::move(file_name)) { Load(); }

void TDatFile::Clear() { FSections.clear(); }

std::vector<std::string>& TDatFile::GetSection(std::string_view name) {
  if (TDatSection* found = FindSection(FSections, name)) return found->lines;
  TDatSection& s = FSections.emplace_back();
  s.name.assign(name);
  return s.lines;
}

void TDatFile::Load() {
  // One read answers both whether the file exists and what it holds, so a file that vanishes
  // between two looks is not taken for a missing one. A damaged file loads as empty and may be
  // saved over once its bytes are kept.
  FUnreadable = !common::LoadStoreFile(FFileName, [this](std::string& image) {
    if (!DecodeImageInPlace(image, FSections)) FDamagedImage = std::move(image);
    return true;
  });
  if (FUnreadable) {
    Clear();
    FDamagedImage = std::string();
  }
}

bool TDatFile::Saveable() const { return !FUnreadable; }

void TDatFile::KeepDamagedFile() {
  if (FDamagedImage.empty()) return;  // an empty file holds nothing to keep
  // The same bytes are kept once: while the replace keeps failing, every store that loads the
  // file comes here again.
  if (DamagedCopyExists(FFileName, FDamagedImage)) {
    FDamagedImage = std::string();
    return;
  }
  static std::atomic<unsigned> counter{0};
  const std::string stem = FFileName + std::string(kDamagedInfix) + UtcStamp() + "-" +
                           std::to_string(platform::CurrentProcessId()) + "-";
  // The process id and this process's counter make the name one that no other running writer
  // takes; a name left by an earlier process is passed over.
  for (int attempt = 0;; ++attempt) {
    const std::string kept = stem + std::to_string(counter.fetch_add(1));
    if (platform::FileExists(kept) || platform::DirectoryExists(kept)) {
      if (attempt < 100) continue;
      throw std::system_error(std::make_error_code(std::errc::file_exists),
                              "cannot keep the damaged file " + FFileName + " beside it");
    }
    platform::ReplaceFileAtomically(kept, FDamagedImage);
    break;
  }
  FDamagedImage = std::string();
}

void TDatFile::Save() {
  if (FUnreadable) common::RefuseSaveOverUnreadFile("parameter data file", FFileName);
  const std::string folder = platform::FolderOf(FFileName);
  // A folder that is still missing makes the replace below fail and throw.
  if (!folder.empty() && !platform::DirectoryExists(folder)) platform::CreateDirectories(folder);
  // A damaged file is copied beside it first; when that fails, so does the save.
  KeepDamagedFile();
  // Written under a name unique to this writer, flushed, then put in place of the old file in
  // one step: a reader always finds the old or the new contents, and a failure leaves the old
  // file and no temporary file.
  platform::ReplaceFileAtomically(FFileName, EncodeDatImage(FSections));
}

std::string TDatFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  const TDatSection* s = FindSection(FSections, section);
  if (s != nullptr) {
    for (const auto& line : s->lines) {
      if (SameText(KeyOf(line), key)) {
        const std::size_t eq = line.find('=');
        return eq == line.npos ? std::string() : line.substr(eq + 1);
      }
    }
  }
  return std::string(def);
}

void TDatFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::vector<std::string>& lines = GetSection(section);
  std::string line;
  line.reserve(key.size() + 1 + value.size());
  line.append(key).append(1, '=').append(value);
  bool found = false;
  for (auto& existing : lines) {
    if (SameText(KeyOf(existing), key)) {
      existing = std::move(line);
      found = true;
      break;
    }
  }
  if (!found) lines.push_back(std::move(line));
  Save();
}
