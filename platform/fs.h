#pragma once
// Files and folders. Paths are UTF-8 text; the Windows side converts them to UTF-16 at the call.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What reading a whole file found.
enum class FileRead {
  Read,     // the whole file is in `out`
  Missing,  // no file of that name (nor its folder) exists
  Failed,   // the name exists but could not be opened or read: a folder, a file without access
            // or held by another program without read sharing
};

// Reads the whole file into `out`. A file that another program holds without read sharing is
// tried again for up to about a second (Windows). `out` holds no defined text unless Read.
FileRead ReadFileContents(const std::string& path, std::string& out);

// ReadFileContents(path, out) == FileRead::Read.
bool ReadWholeFile(const std::string& path, std::string& out);

bool FileExists(const std::string& path);       // a file, not a folder
bool DirectoryExists(const std::string& path);  // a folder

// Creates the folder and every missing parent. True when the folder exists afterwards.
bool CreateDirectories(const std::string& path);

// Deletes a file. True when it was deleted.
bool RemoveFile(const std::string& path);

// Replaces (or creates) `path` with `contents` so that a reader sees either the old or the new
// file, never a missing or half-written one: the bytes go to a temporary file in the same folder
// whose name is unique to this writer, are flushed, and the temporary file then replaces the old
// one in one step. On any failure the old file is left as it was, the temporary file is removed
// and std::system_error is thrown.
//
// The temporary file is named "<path>.<pid>-<n>.tmp" ("<path>.<pid>-<thread>-<n>.tmp" on
// Windows), <pid> being the writer's process id. A writer killed in the middle of a save leaves
// it behind; every replace first removes those of its siblings whose writer process has ended
// (RemoveLeftoverTempFiles).
void ReplaceFileAtomically(const std::string& path, std::string_view contents);

// Removes the temporary files of ReplaceFileAtomically beside `path` whose writer process has
// ended. A file whose writer still runs (or whose process id a running process has taken over
// since) stays, and so does every other file. Best effort: nothing is reported.
void RemoveLeftoverTempFiles(const std::string& path);

// The names (not paths) of the files in `folder` (empty: the current folder) that begin with
// `prefix` and end with `suffix`, in no particular order; folders are left out. Names compare as
// the system compares them: without regard to letter case on Windows. Empty when the folder
// cannot be read.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& prefix,
                                   const std::string& suffix);

// Appends `bytes` to an existing file opened for writing shared with nobody. Creates nothing;
// false when the file is missing or cannot be opened exclusively.
bool AppendToExistingFile(const std::string& path, std::string_view bytes);

// Creates an empty file when none exists. False when it is missing afterwards.
bool CreateFileIfMissing(const std::string& path);

// The folder part of a path including its last separator ('\\' or '/'); empty when it has none.
std::string FolderOf(const std::string& path);

// The separator of this platform's paths: '\\' on Windows, '/' elsewhere.
char PathSeparator();

}  // namespace platform
