// SPDX-License-Identifier: MIT
#include "linux/window/window_accessible.h"

#include "linux/controls/accessibility.h"
#include "linux/controls/status_light.h"
#include "linux/window/monitor_dlg.h"
#include "res/template_102.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QMenu>

namespace voltrace {

namespace {

// The main window as a dialog whose accessible children are the controls it shows.
class CMonitorDlgAccessible : public QAccessibleWidget {
public:
    explicit CMonitorDlgAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Dialog) {}

    int childCount() const override { return static_cast<int>(Children().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = Children();
        if (index < 0 || index >= children.size()) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child == nullptr || child->object() == nullptr) {
            return -1;
        }
        return static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    // The child widgets in creation order, without other windows, menus, the controls
    // hidden on purpose (a window hidden into the tray hides none of its children) and
    // the unnamed pictures that only decorate (the tick marks beside the plot). The
    // status light counts as shown: its widget is hidden only from Qt's painting.
    QList<QWidget*> Children() const
    {
        QList<QWidget*> children;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child != nullptr && !child->isWindow() && qobject_cast<QMenu*>(child) == nullptr &&
                (child->isVisibleTo(widget()) || qobject_cast<CStatusLight*>(child) != nullptr) &&
                !IsDecoration(*child)) {
                children.append(child);
            }
        }
        return children;
    }

    static bool IsDecoration(const QWidget& child)
    {
        const auto* label = qobject_cast<const QLabel*>(&child);
        return label != nullptr && label->text().isEmpty() && !label->pixmap().isNull() &&
               label->accessibleName().isEmpty();
    }
};

bool HasCaption(const QLabel& label)
{
    const QWidget* parent = label.parentWidget();
    if (parent == nullptr) {
        return false;
    }
    for (const QLabel* sibling : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (sibling->buddy() == &label) {
            return true;
        }
    }
    return false;
}

// A text of the main window. A status text that a caption labels is read as what it
// shows, and as nothing when it shows nothing: Qt names an empty label after the
// caption that labels it, so the caption would be heard twice. A caption names the
// control it labels, as Qt's own labels do.
class CWindowTextAccessible : public QAccessibleWidget {
public:
    explicit CWindowTextAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    const QLabel& Label() const { return *static_cast<const QLabel*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && Label().accessibleName().isEmpty() &&
            (!Label().text().isEmpty() || HasCaption(Label()))) {
            return Label().text();
        }
        return QAccessibleWidget::text(t);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        if ((match & QAccessible::Labelled) != 0) {
            if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(Label().buddy())) {
                found.append(qMakePair(buddy, QAccessible::Labelled));
            }
        }
        return found;
    }
};

QAccessibleInterface* WindowFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(CMonitorDlg::staticMetaObject.className())) {
        if (auto* window = qobject_cast<CMonitorDlg*>(object)) {
            return new CMonitorDlgAccessible(window);
        }
    } else if (className == QLatin1String(QLabel::staticMetaObject.className())) {
        // The window's texts; its pictures stay Qt's. Made while the window builds its
        // controls, so what a text is read as is decided when it is read.
        auto* label = qobject_cast<QLabel*>(object);
        if (label != nullptr && label->pixmap().isNull() &&
            qobject_cast<CMonitorDlg*>(label->parentWidget())) {
            return new CWindowTextAccessible(label);
        }
    }
    return nullptr;
}

}  // namespace

void LabelControlsByCaptions(CMonitorDlg& window)
{
    const auto& controls = TEMPLATE_102.controls;
    for (const ControlTemplate& caption : controls) {
        const QString text = QString::fromLatin1(caption.text);
        if (caption.id > 0 || caption.kind != ControlKind::StaticText || !text.endsWith(QLatin1Char(':'))) {
            continue;
        }
        // The nearest numbered control to the right on the same row.
        const ControlTemplate* labelled = nullptr;
        for (const ControlTemplate& control : controls) {
            if (control.id > 0 && control.y == caption.y && control.x > caption.x &&
                (labelled == nullptr || control.x < labelled->x)) {
                labelled = &control;
            }
        }
        if (labelled == nullptr) {
            continue;
        }
        QWidget* buddy = labelled->id == IDC_KEEP_AWAKE ? &window.KeepAwakeCheck()
                                                        : static_cast<QWidget*>(window.Item(labelled->id));
        for (QLabel* label : window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (buddy != nullptr && label->text() == text) {
                label->setBuddy(buddy);
            }
        }
    }
}

void InstallAccessibility()
{
    InstallAccessibleControls();
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(&WindowFactory);
    }
}

}  // namespace voltrace
