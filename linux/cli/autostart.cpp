// SPDX-License-Identifier: MIT
#include "linux/cli/autostart.h"

#include "linux/platform/data_location.h"

#include "core/atomic_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace voltrace {

namespace fs = std::filesystem;

namespace {

// A word of an Exec line quoted where it holds characters the desktop entry rules reserve.
std::string ExecWord(const std::string& word)
{
    // A plain path such as /usr/bin/voltrace goes in unquoted; one reserved character is enough to
    // have the whole word quoted.
    if (word.find_first_of(" \t\n\"'\\><~|&;$*?#()`%") == std::string::npos) {
        return word;
    }
    // Inside the quotes " ` $ \ take a backslash; the entry's string rules then double
    // every backslash.
    std::string quoted = "\"";
    // Worked through: /opt/a$b becomes "/opt/a\\$b" in the file, with two backslashes before the
    // dollar sign. A backslash itself becomes four, and % becomes %% because a single one would
    // start a field code.
    for (const char c : word) {
        if (c == '\\') {
            quoted += "\\\\\\\\";
        } else if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
            quoted += c;
        } else if (c == '%') {
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace

std::string AutostartEntryPath(const std::string& xdgConfigHome, const std::string& home)
{
    return (fs::path(XdgConfigDirectory(xdgConfigHome, home)) / "autostart" /
            (std::string(APP_ID) + ".desktop"))
        .lexically_normal()
        .string();
}

std::string AutostartExec()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // Without /proc the program's own path is unknown, so the bare name is left for PATH to
    // resolve at login.
    if (error) {
        return "voltrace";
    }
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        // An empty item in PATH means the current directory, as in a shell.
        const fs::path candidate = fs::path(directory.empty() ? "." : directory) / "voltrace";
        if (fs::exists(candidate, error)) {
            // The first on PATH is the one a login would start.
            return fs::equivalent(candidate, self, error) ? std::string("voltrace") : self.string();
        }
    }
    return self.string();
}

std::string AutostartEntryText(const std::string& exec)
{
    // Only the program is quoted; --xdg stays outside the quotes so that it remains an argument of
    // its own.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Voltrace\n"
           "Comment=Shows the battery's status and records its charge and discharge profiles\n"
           "Exec=" +
           ExecWord(exec) + " --xdg\nIcon=" + APP_ID +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::string InstalledAutostartTemplate()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return "";
    }
    // The first parent_path drops the program's name and the second its folder: /usr/bin/voltrace
    // leads to /usr/share/voltrace/autostart.
    const fs::path entry =
        self.parent_path().parent_path() / "share/voltrace/autostart" / (std::string(APP_ID) + ".desktop");
    if (!fs::is_regular_file(entry, error)) {
        return "";
    }
    std::ifstream in(entry, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string SetAutostart(bool on, const std::string& entryPath, const std::string& text, bool& ok)
{
    std::error_code error;
    if (!on) {
        // symlink_status does not follow links, so a dangling link counts as an entry too.
        // Removing it deletes the link and not its target.
        const bool existed = fs::exists(fs::symlink_status(entryPath, error));
        // An entry that is already absent is a success, so turning autostart off twice is no
        // error.
        ok = !existed || fs::remove(entryPath, error);
        if (!ok) {
            return "voltrace: could not remove " + entryPath + ": " + error.message();
        }
        return existed ? "Removed the login entry " + entryPath : "There is no login entry at " + entryPath;
    }
    // The error is not looked at here: if the folder could not be made, the write below fails and
    // is reported.
    fs::create_directories(fs::path(entryPath).parent_path(), error);
    ok = ReplaceFileAtomically(entryPath, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (!ok) {
        return "voltrace: could not write " + entryPath;
    }
    return "Wrote the login entry " + entryPath + ": Voltrace starts at login";
}

}  // namespace voltrace
