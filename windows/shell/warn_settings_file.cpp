// SPDX-License-Identifier: MIT
#include "windows/shell/warn_settings_file.h"

#include "core/data_path_win32.h"
#include "core/ini_text.h"

#include <cstdlib>

namespace voltrace {

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr DWORD SETTINGS_FILE_LIMIT = 64 * 1024;

// The file's text as UTF-8: a UTF-16 file (with its byte-order mark) is converted.
std::string ReadText(const std::wstring& path)
{
    HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string bytes(SETTINGS_FILE_LIMIT, '\0');
    DWORD read = 0;
    if (!::ReadFile(file, bytes.data(), SETTINGS_FILE_LIMIT, &read, nullptr)) {
        read = 0;
    }
    ::CloseHandle(file);
    bytes.resize(read);
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        std::wstring wide((bytes.size() - 2) / 2, L'\0');
        for (std::size_t i = 0; i < wide.size(); ++i) {
            wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                           static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
        }
        return Utf8FromWide(wide);
    }
    return bytes;
}

}  // namespace

std::wstring DefaultWarnSettingsPath()
{
    const wchar_t* appData = ::_wgetenv(L"APPDATA");
    if (appData == nullptr || *appData == L'\0') {
        return {};
    }
    return std::wstring(appData) + L"\\Voltrace\\voltrace.ini";
}

CWarnSettingsFile::CWarnSettingsFile(std::wstring path, DebugOutput output)
    : m_path(std::move(path)), m_output(output)
{
}

CWarnSettingsFile::Stamp CWarnSettingsFile::ReadStamp() const
{
    Stamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!m_path.empty() && ::GetFileAttributesExW(m_path.c_str(), GetFileExInfoStandard, &data) &&
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        stamp.exists = true;
        stamp.written = data.ftLastWriteTime;
        stamp.sizeLow = data.nFileSizeLow;
        stamp.sizeHigh = data.nFileSizeHigh;
    }
    return stamp;
}

bool CWarnSettingsFile::SameStamp(const Stamp& stamp) const
{
    return stamp.exists == m_stamp.exists && ::CompareFileTime(&stamp.written, &m_stamp.written) == 0 &&
           stamp.sizeLow == m_stamp.sizeLow && stamp.sizeHigh == m_stamp.sizeHigh;
}

void CWarnSettingsFile::Refresh()
{
    const Stamp stamp = ReadStamp();
    if (m_looked && SameStamp(stamp)) {
        return;
    }
    m_looked = true;
    m_stamp = stamp;
    if (!stamp.exists) {
        m_settings = WarnSettings{};
        m_reported.clear();
        return;
    }
    Load();
}

void CWarnSettingsFile::Load()
{
    const CIniText ini(ReadText(m_path));
    std::vector<std::string> problems;
    m_settings = ReadWarnSettings([&ini](std::string_view key) { return ini.Value(key); }, false, problems);
    if (problems == m_reported) {
        return;
    }
    m_reported = problems;
    for (const std::string& problem : problems) {
        m_output((L"voltrace: " + m_path + L": " + WideFromUtf8(problem) + L"\n").c_str());
    }
}

}  // namespace voltrace
