// The parameter data file: a small store of named sections of key=value text entries, kept in
// the "VLDF" file format.
//
// File layout (integers little-endian, n the file size):
//   0     4  magic "VLDF"
//   4     2  version, unsigned 16-bit: 1 (files above 1 are not read)
//   6     2  reserved, unsigned 16-bit: written 0, ignored
//   8     4  section count, signed 32-bit                              } scrambled with
//   12    .. per section: name, entry count (signed 32-bit),           } kScrambleKey from
//            per entry: key, value                                     } offset 8 to n-5
//   n-4   4  CRC-32 of bytes 0 to n-5 as stored
// A text is its byte length (signed 32-bit) followed by its bytes, with no terminator.
//
// A store loads the file when it is created and saves the whole store at every write. A file
// that is missing, too short, foreign, of a newer version, damaged or inconsistent (a count or
// length that is negative or runs past the body) loads as an empty store and reports nothing.
// What that costs a save: a missing file is simply created; a file that exists but could not be
// read is never saved over (every write throws); a file that was read but failed its checks is
// first kept beside it as "<name>.damaged-<yyyymmdd-hhmmss>-<pid>-<n>" (UTC), once: not again
// when a copy with the same bytes already lies beside it.
// Names and keys compare without regard to ASCII letter case; every lookup takes the first
// match; new sections and entries go to the end.
//
// Kept from call to call in a process: the image buffer of ReadDatFileValue and the counter <n>
// of the kept copies' names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/same_text.h"

inline constexpr std::array<char, 4> kDatFileMagic = {'V', 'L', 'D', 'F'};
inline constexpr std::uint16_t kDatFileVersion = 1;
inline constexpr std::size_t kDatFileHeaderSize = 8;  // magic, version, reserved word
inline constexpr std::size_t kDatFileMinSize = 16;    // header, section count, CRC

// The XOR table of the body. Both deliverables read the files the other writes, so this table
// can never change without making every stored file unreadable.
inline constexpr std::array<unsigned char, 16> kScrambleKey = {
    0x9C, 0x8D, 0x0A, 0xCA, 0xAC, 0xF9, 0x21, 0xC1, 0x4C, 0xC2, 0x9E, 0xDD, 0xA1, 0x0D, 0x3E, 0x6D};

// XORs byte i of the buffer with kScrambleKey[i mod 16], in place. Scrambles and unscrambles.
void ScrambleBuffer(unsigned char* bytes, std::size_t count);

// Appends one text record (length, then bytes) to an image. Throws std::length_error for a text
// whose length does not fit the signed 32-bit field.
void WriteStreamString(std::string& image, std::string_view text);

// Reads little-endian fields and text records from a byte buffer without ever leaving it: a read
// that would run past the end, or a negative length, fails and moves nothing.
class DatReader {
 public:
  explicit DatReader(std::string_view bytes) : bytes_(bytes) {}
  bool ReadInt32(std::int32_t& value);
  // One text record as a view into the buffer. False when its length is negative or runs past
  // the buffer.
  bool ReadText(std::string_view& text);
  std::size_t Remaining() const { return bytes_.size() - pos_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// One section: its name and its lines, each the key, "=" and the value. The key of a line is its
// text before the first "=", the value the text after it.
struct TDatSection {
  std::string name;
  std::vector<std::string> lines;
};

// The complete file image of the sections: header, scrambled body, CRC.
std::string EncodeDatImage(const std::vector<TDatSection>& sections);

// Reads a file image. Returns false, leaving `sections` empty, when the image is too short, has
// another magic, a version above kDatFileVersion, a CRC that does not match, or a count or length
// that is negative or runs past the body. Bytes after the last section are ignored.
bool DecodeDatImage(std::string image, std::vector<TDatSection>& sections);

// One entry of the file at `file_name`, read without building the store: the same text as
// TDatFile(file_name).ReadString(section, key, def), `def` when the file is missing, unreadable or
// damaged or holds no such entry. The CRC is checked over the whole image and the body is walked
// once to its end, so a damaged or inconsistent file still reads as empty. Calls may run at once
// on several threads; the memory of the image read (up to 4 MiB) is kept for the next call.
std::string ReadDatFileValue(const std::string& file_name, std::string_view section,
                             std::string_view key, std::string_view def);

// ASCII case-insensitive equality is the comparison of section names and keys.
using common::SameText;

class TDatFile {
 public:
  // Keeps the path exactly as given and loads the file when one of that name exists.
  explicit TDatFile(std::string file_name);

  // False when the file exists but could not be read: every write then throws.
  bool Saveable() const;

  // Empties the store (the file is untouched).
  void Clear();

  // The lines of the first section of that name; a new empty section appended at the end when
  // there is none.
  std::vector<std::string>& GetSection(std::string_view name);

  // The value of the first entry with that key in the first section of that name, or `def` when
  // either is missing. An entry stored with an empty value gives the empty text.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;

  // Sets the entry (replacing the first line with that key, which then takes this call's letter
  // case, or appending a new line) and saves the whole store at once, also when nothing changed.
  // A failed save throws std::system_error; the file then keeps its previous contents, while this
  // store keeps the change. A store whose file could not be read never saves (std::system_error,
  // std::errc::io_error). Before the first save over a damaged file, its bytes are kept beside
  // it; when they cannot be, the save fails.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

 private:
  void Load();
  void Save();
  void KeepDamagedFile();

  std::string FFileName;
  std::vector<TDatSection> FSections;
  bool FUnreadable = false;   // the file exists but could not be read
  std::string FDamagedImage;  // a damaged file's bytes, until they are kept beside it
};
