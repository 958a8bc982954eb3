// SPDX-License-Identifier: MIT
#include "windows/shell/save_warning.h"

#include "core/data_path_win32.h"

namespace voltrace {

namespace {

// Turns a failed save into a message: every failure goes to the debug output with the full path,
// while the tray balloon gets a shortened path and is shown successfully at most once per object.
// Report drives this, building both texts through Message, which asks ReasonText for the system's
// wording.
constexpr const char* BALLOON_TITLE = "Voltrace cannot save its profiles";
// A balloon holds 255 characters: a longer path keeps its start and its end there.
constexpr std::size_t BALLOON_PATH_HEAD = 20;
constexpr std::size_t BALLOON_PATH_TAIL = 100;

// Lengths are counted in UTF-16 units, so the cut never falls inside a UTF-8 sequence's bytes. Up
// to 123 units (20 + 3 + 100) pass unchanged; a path of 200 becomes 123.
std::string ShortenedPath(const std::string& path)
{
    const std::wstring wide = WideFromUtf8(path);
    if (wide.size() <= BALLOON_PATH_HEAD + BALLOON_PATH_TAIL + 3) {
        return path;
    }
    return Utf8FromWide(wide.substr(0, BALLOON_PATH_HEAD) + L"..." +
                        wide.substr(wide.size() - BALLOON_PATH_TAIL));
}

}  // namespace

CSaveWarning::CSaveWarning(std::string dataPath, CTrayIcon& tray, DebugOutput output)
    : m_dataPath(std::move(dataPath)), m_tray(tray), m_output(output)
{
}

std::string CSaveWarning::ReasonText(DWORD reason)
{
    wchar_t* text = nullptr;
    // The system allocates the buffer, hence LocalFree below. Inserts are ignored because no
    // arguments are supplied for them.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, reason, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring wide = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    ::LocalFree(text);
    // System messages end in a line break, which would split the sentence that Message continues
    // after the reason.
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) {
        wide.pop_back();
    }
    return wide.empty() ? "error " + std::to_string(reason) : Utf8FromWide(wide);
}

std::string CSaveWarning::Message(const std::string& dataPath, SaveResult result, DWORD reason,
                                  SaveMoment moment)
{
    // The reason code is not used here.
    if (result == SaveResult::NotAFile) {
        return dataPath + " is not a regular file; it is left alone and the profiles are not saved.";
    }
    return dataPath + " cannot be written: " + ReasonText(reason) +
           (moment == SaveMoment::AtExit ? " The recording could not be saved."
                                         : " The profiles are kept in memory only.");
}

bool CSaveWarning::Report(SaveResult result, DWORD reason, SaveMoment moment)
{
    if (result == SaveResult::Saved) {
        return false;
    }
    ++m_failures;
    const std::string message = Message(m_dataPath, result, reason, moment);
    m_output(WideFromUtf8("voltrace: " + message + "\n").c_str());
    if (m_told) {
        return false;
    }
    // Set only when the balloon was shown, so a failed attempt is repeated at the next failed
    // save. At exit, CMonitorDlg keeps its window alive for the balloon when this returns true.
    m_told = m_tray.ShowBalloon(BALLOON_TITLE, Message(ShortenedPath(m_dataPath), result, reason, moment));
    return m_told;
}

}  // namespace voltrace
