// SPDX-License-Identifier: MIT
#include "linux/app/keep_awake_notice.h"

#include "linux/platform/desktop_notifier.h"

#include <QCheckBox>

namespace voltrace {

// Both a toggle of the check box and a change of availability lead to ShowOnCheckBox, which works
// out the texts afresh from the two current states, so their order does not matter.
const QString CKeepAwakeNotice::NOT_IN_EFFECT =
    QStringLiteral("not in effect: no service to keep the computer awake");

// The usual description is copied here, before ShowOnCheckBox can overwrite it, so that it can be
// put back later.
CKeepAwakeNotice::CKeepAwakeNotice(QCheckBox& check, CDesktopNotifier& notifier, QObject* parent)
    : QObject(parent), m_check(check), m_notifier(notifier), m_usualDescription(check.accessibleDescription())
{
    connect(&m_check, &QCheckBox::toggled, this, &CKeepAwakeNotice::ShowOnCheckBox);
}

void CKeepAwakeNotice::OnAvailabilityChanged(bool available)
{
    // Kept even while the box is unchecked: a false stored now takes effect at the next check.
    m_available = available;
    ShowOnCheckBox();
}

void CKeepAwakeNotice::ShowOnCheckBox()
{
    // Unchecked, nothing is asked of the services, so there is nothing to say.
    const bool notInEffect = m_check.isChecked() && !m_available;
    const QString toolTip = notInEffect ? NOT_IN_EFFECT : QString();
    const QString description = notInEffect ? NOT_IN_EFFECT : m_usualDescription;
    if (m_check.toolTip() != toolTip) {
        m_check.setToolTip(toolTip);
    }
    if (m_check.accessibleDescription() != description) {
        m_check.setAccessibleDescription(description);
    }
    // m_told is never reset, so a second outage changes only the tooltip and description.
    if (notInEffect && !m_told) {
        m_told = true;
        m_notifier.Send(QStringLiteral("Voltrace cannot keep the computer awake"),
                        QStringLiteral("Keep Awake is ") + NOT_IN_EFFECT +
                            QStringLiteral(". Voltrace asks again once a minute while it is checked."));
    }
}

}  // namespace voltrace
