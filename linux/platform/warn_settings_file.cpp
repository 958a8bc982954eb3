// SPDX-License-Identifier: MIT
#include "linux/platform/warn_settings_file.h"

#include "core/ini_text.h"

#include "linux/platform/data_location.h"

#include <QFileInfo>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace voltrace {

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr qint64 SETTINGS_FILE_LIMIT = 64 * 1024;

}  // namespace

CWarnSettingsFile::CWarnSettingsFile(QString path, bool enabledByDefault, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_enabledByDefault(enabledByDefault)
{
    m_settings.enabled = enabledByDefault;
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &CWarnSettingsFile::Reload);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &CWarnSettingsFile::Reload);
    Watch();
    Reload();
}

QString CWarnSettingsFile::DefaultPath()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string folder =
        XdgConfigDirectory(configHome != nullptr ? configHome : "", ReadDataEnvironment().home);
    return QString::fromStdString(folder) + QStringLiteral("/voltrace/voltrace.conf");
}

void CWarnSettingsFile::Watch()
{
    // An editor that saves by replacing the file ends the watch on it, and a folder made
    // after the start is not watched yet: both are taken up again at every change.
    // Until the file's own folder exists, the nearest folder above it that does tells
    // when it is made.
    QString watched = QFileInfo(m_path).absolutePath();
    while (!QFileInfo::exists(watched) && QFileInfo(watched).absolutePath() != watched) {
        watched = QFileInfo(watched).absolutePath();
    }
    QStringList paths;
    if (!m_watcher.files().contains(m_path) && QFileInfo::exists(m_path)) {
        paths << m_path;
    }
    if (!m_watcher.directories().contains(watched) && QFileInfo::exists(watched)) {
        paths << watched;
    }
    if (!paths.isEmpty()) {
        m_watcher.addPaths(paths);
    }
}

void CWarnSettingsFile::Reload()
{
    Watch();
    WarnSettings settings;
    std::vector<std::string> problems;
    // Read as plain INI text rather than through QSettings, which takes quotes and
    // commas out of a value and so would change the command's words.
    QFile file(m_path);
    if (QFileInfo(m_path).isFile() && file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.read(SETTINGS_FILE_LIMIT);
        const CIniText ini(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        settings = ReadWarnSettings([&ini](std::string_view key) { return ini.Value(key); },
                                    m_enabledByDefault, problems);
    } else {
        settings.enabled = m_enabledByDefault;
    }
    // The folder changes with other files too: the same problems are told once.
    if (problems != m_reported) {
        for (const std::string& problem : problems) {
            std::fprintf(stderr, "voltrace: %s: %s\n", m_path.toLocal8Bit().constData(), problem.c_str());
        }
        std::fflush(stderr);
        m_reported = problems;
    }
    if (!(settings == m_settings)) {
        m_settings = settings;
        emit changed(m_settings);
    }
}

}  // namespace voltrace
