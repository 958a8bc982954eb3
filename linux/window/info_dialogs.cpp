// SPDX-License-Identifier: MIT
#include "linux/window/info_dialogs.h"

#include "linux/controls/bitmap_label.h"
#include "linux/controls/resource_images.h"
#include "linux/window/dialog_units.h"
#include "res/template_100.h"
#include "res/template_140.h"

#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <vector>

namespace voltrace {

namespace {

// An icon static shows the icon at the system's large icon size, whatever the template gives.
constexpr int LARGE_ICON_SIZE = 32;

// Template texts separate lines with CR LF; a label breaks lines at LF alone.
QString DisplayText(const char* text)
{
    QString display = QString::fromLatin1(text);
    display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return display;
}

QWidget* MakeControl(QDialog& dialog, const ControlTemplate& control, const DialogUnits& units)
{
    const QRect rect = units.Rect(control.x, control.y, control.cx, control.cy);
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
        auto* button = new QPushButton(QString::fromLatin1(control.text), &dialog);
        button->setGeometry(rect);
        button->setDefault(control.kind == ControlKind::DefaultPushButton);
        // Button 1 is OK and 2 is Cancel; either ends an information dialog.
        if (control.id == 2) {
            QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
        } else {
            QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
        }
        return button;
    }
    case ControlKind::StaticText: {
        auto* label = new QLabel(DisplayText(control.text), &dialog);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(TemplateTextAlignment(control.align));
        label->setGeometry(rect);
        return label;
    }
    case ControlKind::StaticBitmap: {
        // A bitmap static sizes itself to its bitmap.
        auto* label = new CBitmapLabel(0, &dialog);
        const QImage image = LoadBitmapResource(control.imageId);
        label->setPixmap(QPixmap::fromImage(image));
        label->setGeometry(QRect(rect.topLeft(), image.size()));
        return label;
    }
    case ControlKind::StaticIcon: {
        auto* label = new QLabel(&dialog);
        // The one icon of the program's resources, icon 128.
        label->setPixmap(VoltraceIcon().pixmap(LARGE_ICON_SIZE, LARGE_ICON_SIZE));
        label->setGeometry(QRect(rect.topLeft(), QSize(LARGE_ICON_SIZE, LARGE_ICON_SIZE)));
        return label;
    }
    case ControlKind::GroupBox: {
        auto* box = new QGroupBox(QString::fromLatin1(control.text), &dialog);
        box->setGeometry(rect);
        return box;
    }
    case ControlKind::EtchedVerticalLine: {
        auto* line = new QFrame(&dialog);
        line->setFrameStyle(QFrame::VLine | QFrame::Sunken);
        line->setGeometry(rect);
        return line;
    }
    case ControlKind::ProgressBar:
    case ControlKind::OwnerDrawButton:
    case ControlKind::CheckBox: break;
    }
    return nullptr;
}

// Lays a small information dialog out from its template: fixed size, template font,
// controls at their converted places, named "control<n>" by their template order.
void BuildFromTemplate(QDialog& dialog, const DialogTemplate& dialogTemplate)
{
    const QFont font = TemplateFont(dialogTemplate.fontFace, dialogTemplate.pointSize);
    dialog.setFont(font);
    const DialogUnits units(font);

    dialog.setWindowTitle(QString::fromLatin1(dialogTemplate.caption));
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog.setFixedSize(units.X(dialogTemplate.cx), units.Y(dialogTemplate.cy));

    std::vector<QGroupBox*> groupBoxes;
    int order = 0;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        ++order;
        QWidget* widget = MakeControl(dialog, control, units);
        if (widget == nullptr) {
            continue;
        }
        widget->setObjectName(QStringLiteral("control%1").arg(order));
        widget->setVisible(!control.hidden);
        if (!control.tabStop) {
            widget->setFocusPolicy(Qt::NoFocus);
        }
        if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            groupBoxes.push_back(box);
        }
    }
    // A group box only frames the controls it surrounds; keep it beneath them.
    for (QGroupBox* box : groupBoxes) {
        box->lower();
    }
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* owner) : QDialog(owner)
{
    BuildFromTemplate(*this, TEMPLATE_100);
}

CNotesDlg::CNotesDlg(QWidget* owner) : QDialog(owner)
{
    BuildFromTemplate(*this, TEMPLATE_140);
}

}  // namespace voltrace
