/*
 * Provides the file operations of platform/fs.h on POSIX through raw descriptors: reading,
 * existence checks, directory creation, listing, whole-file replacement and appending. Each opened
 * descriptor is held by Fd, so early returns and throws still close it. WriteAll writes the whole
 * buffer even when the system accepts only part of it, and both writers use it.
 * ReplaceFileAtomically writes a new temporary file beside the target, syncs it and renames it
 * over the target.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/fs.h"

namespace platform {
namespace {

// Owns one descriptor, with -1 meaning none; copying is deleted so that two owners never close the
// same number.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // An interrupted write has written nothing, so it is simply tried again; any other error
      // returns false with errno still set.
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Gives each temporary name its own number in this process; fetch_add keeps the numbers distinct
// across threads.
std::atomic<unsigned> g_temp_counter{0};

}  // namespace

char PathSeparator() { return '/'; }

FileRead ReadFileContents(const std::string& path, std::string& out) {
  Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.fd < 0) {
    // Only a path that does not exist, or whose folder part is not a directory, counts as Missing;
    // a refused permission is Failed.
    return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Failed;
  }
  struct stat st {};
  // Only regular files are read; directories, devices and pipes are Failed.
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return FileRead::Failed;
  out.clear();
  // The size only reserves space; reading goes on until end of file.
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FileRead::Failed;
    }
    if (n == 0) return FileRead::Read;
    out.append(buf, static_cast<size_t>(n));
  }
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto pos = p.find_last_of('/');
  // Parents are made first: for "/a/b/c" the recursion makes "/a" and "/a/b", and pos > 0 stops it
  // at the root slash.
  if (pos != std::string::npos && pos > 0) CreateDirectories(p.substr(0, pos));
  // A directory that appears between the check and mkdir, made by another process, still counts as
  // success.
  return ::mkdir(p.c_str(), 0777) == 0 || DirectoryExists(p);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::vector<std::string> FindFiles(const std::string& folder, const std::string& prefix,
                                   const std::string& suffix) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    // Names shorter than prefix plus suffix are skipped first, so the two ends cannot overlap:
    // with prefix "ab" and suffix "b", the name "ab" is rejected.
    if (name.size() < prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix) {
      continue;
    }
    struct stat st {};
    // The entry is checked without following links, so symbolic links and subdirectories are left
    // out even when their names match.
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

void ReplaceFileAtomically(const std::string& path, std::string_view contents) {
  RemoveLeftoverTempFiles(path);
  // The name is unique within this process; one that exists all the same was left by an earlier
  // process of the same id that is gone, and the next number is taken.
  std::string temp;
  Fd f(-1);
  for (int attempt = 0; f.fd < 0; ++attempt) {
    temp = path + "." + std::to_string(::getpid()) + "-" +
           std::to_string(g_temp_counter.fetch_add(1)) + ".tmp";
    // O_EXCL makes the open fail with EEXIST instead of reusing a file of that name.
    f.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const int open_error = errno;
    // At most 100 names are tried, and any error other than EEXIST is thrown at once.
    if (f.fd < 0 && (open_error != EEXIST || attempt == 99)) {
      throw std::system_error(open_error, std::generic_category(), "cannot create " + temp);
    }
  }
  int err = 0;
  // fsync puts the data on disk before the rename shows it under the real name.
  if (!WriteAll(f.fd, contents) || ::fsync(f.fd) != 0) err = errno;
  if (::close(f.fd) != 0 && err == 0) err = errno;
  f.fd = -1;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  // On any failure the temporary file is removed and the target keeps its old contents.
  if (err != 0) {
    ::unlink(temp.c_str());
    throw std::system_error(err, std::generic_category(), "cannot replace " + path);
  }
}

bool AppendToExistingFile(const std::string& path, std::string_view bytes) {
  Fd f(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (f.fd < 0) return false;
  // A non-blocking exclusive lock: while another holder has the file locked, the append returns
  // false at once instead of waiting.
  if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) return false;
  return WriteAll(f.fd, bytes);
}

bool CreateFileIfMissing(const std::string& path) {
  Fd f(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  // A failed open still counts as success when a regular file is already there.
  return f.fd >= 0 || FileExists(path);
}

}  // namespace platform
