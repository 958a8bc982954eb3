// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace voltrace {

// Where the data file lives, as the command line chose it.
enum class DataLocation {
    WorkingDirectory,  // no option: the working directory at start-up
    Directory,         // --data-dir DIR
    Xdg,               // --xdg: $XDG_DATA_HOME/voltrace
};

// What the choice depends on, read from the process by the caller.
struct DataEnvironment {
    std::string workingDirectory;  // DataDirectory(): the working directory or its fallback
    std::string home;              // the user's home directory
    std::string xdgDataHome;       // $XDG_DATA_HOME, possibly empty
};

// The process's own: DataDirectory(), $HOME (else the password database), $XDG_DATA_HOME.
DataEnvironment ReadDataEnvironment();

// The user's configuration folder: $XDG_CONFIG_HOME, or home/.config when the variable
// is unset, empty or not an absolute path.
std::string XdgConfigDirectory(const std::string& xdgConfigHome, const std::string& home);

// $XDG_DATA_HOME/voltrace, or home/.local/share/voltrace when the variable is unset,
// empty or not an absolute path (the base directory rules say to ignore it then).
std::string XdgDataDirectory(const std::string& xdgDataHome, const std::string& home);

// The directory of the data file. A relative --data-dir is taken from the working directory.
std::string ChooseDataDirectory(DataLocation location, const std::string& dataDir,
                                const DataEnvironment& environment);

// The data file a reader without a window takes: the chosen one, or, for --xdg before
// the first windowed --xdg start has copied it, the home directory's Voltrace.dat.
std::string ReadableDataPath(DataLocation location, const std::string& dataPath,
                             const DataEnvironment& environment);

// What CopyHomeDataFile did.
enum class CopyResult {
    Copied,
    NothingToCopy,  // nothing to copy, or nothing may be made at the destination
    NotCopyable,    // the source is no regular file of at most HOME_COPY_LIMIT bytes
    Failed,         // a step failed; error holds the reason
};

// The largest home-directory data file that the first --xdg start copies: a data file
// is 5768 bytes, and anything much larger is not one.
inline constexpr std::size_t HOME_COPY_LIMIT = 64 * 1024;

// The first --xdg start: when there is no data file at xdgFile and homeFile is a regular
// file (or a link to one) of at most HOME_COPY_LIMIT bytes, copies it there, with mode
// 0600 plus the source's read bits for group and others, flushed to the disk. Never moves
// or changes homeFile and never overwrites xdgFile; a copy that is not made leaves no
// file behind. A link at homeFile is followed only where ResolveTrustedPath follows it.
// NothingToCopy also where xdgFile exists already or is reached through a link that is
// not followed.
CopyResult CopyHomeDataFile(const std::string& homeFile, const std::string& xdgFile, int& error);

// The data file's full path with every link resolved, as far as the path exists (a
// missing file in an existing directory keeps its name): two names of one file give
// one path, so they share one instance.
std::string CanonicalDataPath(const std::string& dataPath);

// The file that a write to path opens or creates: CanonicalDataPath of path, where a link
// as the last name is followed to its target also when that target is missing, as an
// open with O_CREAT follows it.
std::string WrittenFilePath(const std::string& path);

}  // namespace voltrace
