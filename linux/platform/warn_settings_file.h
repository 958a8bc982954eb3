// SPDX-License-Identifier: MIT
#pragma once

#include "core/warn_settings.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <string>
#include <vector>

namespace voltrace {

// The user's settings file, voltrace/voltrace.conf in the configuration folder (INI):
// read at once, and again whenever the file or its folder changes, so that an edit, a
// replacement by an editor or a file made later all count. The program only reads it.
// Each value refused gives one line on stderr naming its key.
class CWarnSettingsFile : public QObject {
    Q_OBJECT
public:
    // enabledByDefault: whether warnings are on where the file does not say.
    CWarnSettingsFile(QString path, bool enabledByDefault, QObject* parent = nullptr);

    // $XDG_CONFIG_HOME/voltrace/voltrace.conf of this process.
    static QString DefaultPath();

    const WarnSettings& Settings() const { return m_settings; }

signals:
    // The file was read again and its settings differ from before.
    void changed(const voltrace::WarnSettings& settings);

private:
    void Reload();
    void Watch();

    QString m_path;
    bool m_enabledByDefault;
    WarnSettings m_settings;
    std::vector<std::string> m_reported;  // the problems last told on stderr
    QFileSystemWatcher m_watcher;
};

}  // namespace voltrace
