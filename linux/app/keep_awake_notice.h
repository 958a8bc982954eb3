// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class QCheckBox;

namespace voltrace {

class CDesktopNotifier;

// Tells the user when Keep Awake has no effect because no service keeps the computer
// awake: while the check box is checked and that lasts, its tooltip and its accessible
// description say so, and the first time one desktop notification says it too. Once a
// service takes the requests again, the check box is back to its usual description.
class CKeepAwakeNotice : public QObject {
    Q_OBJECT
public:
    static const QString NOT_IN_EFFECT;

    // The check box's description at this moment is its usual one.
    CKeepAwakeNotice(QCheckBox& check, CDesktopNotifier& notifier, QObject* parent = nullptr);

    // Whether a service keeps the computer awake on request (as CKeepAwake reports it).
    void OnAvailabilityChanged(bool available);

private:
    void ShowOnCheckBox();

    QCheckBox& m_check;
    CDesktopNotifier& m_notifier;
    QString m_usualDescription;
    bool m_available = true;
    bool m_told = false;
};

}  // namespace voltrace
