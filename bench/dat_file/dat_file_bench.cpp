// Speed of the parameter data file: CRC-32 throughput, loading a 10,000-entry file, and one
// WriteString on such a file (load, change, save through an atomic replace) beside the bare
// write, flush and rename of the same bytes. Time is wall time, CPU the process's own: the flush
// to disk makes most of the wall time of a save.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/crc32.h"
#include "geometry/dat_file.h"
#include "platform/fs.h"

namespace {

constexpr int kEntries = 10000;

std::string KeyOf(int i) {
  char key[32];
  std::snprintf(key, sizeof key, "%06d.%s", 600000 + i, (i % 2) ? "SZ" : "SH");
  return key;
}

// A file of 10,000 entries in the style of the zero-point file, in a fresh folder.
class BenchFile {
 public:
  BenchFile() {
    dir_ = std::filesystem::temp_directory_path() / "vx-bench-dat-file";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "vorlix_15.dat").string();
    std::vector<TDatSection> sections(1);
    sections[0].name = "BaseAngleTime";
    for (int i = 0; i < kEntries; ++i) sections[0].lines.push_back(KeyOf(i) + "=230101.0930");
    image_ = EncodeDatImage(sections);
    platform::ReplaceFileAtomically(path_, image_);
  }
  ~BenchFile() { std::filesystem::remove_all(dir_); }
  const std::string& path() const { return path_; }
  const std::string& image() const { return image_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
  std::string image_;
};

void BM_Crc32(benchmark::State& state) {
  const std::string data(static_cast<std::size_t>(state.range(0)), '\x5A');
  for (auto _ : state) benchmark::DoNotOptimize(Crc32(data));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc32)->Arg(4096)->Arg(1 << 20);

// Decoding an image already in memory: CRC, unscramble, records.
void BM_DecodeImage(benchmark::State& state) {
  BenchFile file;
  std::vector<TDatSection> sections;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeDatImage(file.image(), sections));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.image().size()));
}
BENCHMARK(BM_DecodeImage);

// Creating a store on the file: open, read, decode.
void BM_Load(benchmark::State& state) {
  BenchFile file;
  for (auto _ : state) {
    TDatFile store(file.path());
    benchmark::DoNotOptimize(store);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.image().size()));
  state.counters["file_bytes"] = static_cast<double>(file.image().size());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

// What a caller does to change one value: create the store (load), WriteString (save).
void BM_WriteString(benchmark::State& state) {
  BenchFile file;
  const std::string key = KeyOf(kEntries / 2);
  int n = 0;
  for (auto _ : state) {
    TDatFile store(file.path());
    store.WriteString("BaseAngleTime", key, std::to_string(230101 + (n++ % 2)) + ".0930");
  }
}
BENCHMARK(BM_WriteString)->Unit(benchmark::kMillisecond);

// The floor of a save: the same bytes written to a temporary file, flushed and renamed over the
// file, with nothing else.
void BM_BareWriteFlushRename(benchmark::State& state) {
  BenchFile file;
  const std::string& bytes = file.image();
  const std::string temp = file.path() + ".bare.tmp";
  for (auto _ : state) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(temp.c_str(), file.path().c_str())) {
      state.SkipWithError("bare write failed");
      break;
    }
  }
}
BENCHMARK(BM_BareWriteFlushRename)->Unit(benchmark::kMillisecond);

}  // namespace
