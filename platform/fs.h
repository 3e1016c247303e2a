#pragma once
// Files and folders. Paths are UTF-8 text; the Windows side converts them to UTF-16 at the call.

#include <string>
#include <string_view>

namespace platform {

// Reads the whole file into `out`. False when it cannot be opened or read.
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
void ReplaceFileAtomically(const std::string& path, std::string_view contents);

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
