// SPDX-License-Identifier: MIT
#include "linux/window/monitor_dlg.h"

#include "linux/controls/bitmap_label.h"
#include "linux/controls/resource_images.h"
#include "linux/window/dialog_units.h"
#include "linux/window/window_accessible.h"
#include "linux/window/window_placement.h"
#include "res/template_102.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

namespace voltrace {

CMonitorDlg::CMonitorDlg(const MonitorServices& services, QWidget* parent)
    : QDialog(parent), m_hIcon(VoltraceIcon()), m_keepAwakeCheck(this), m_powerSourceLabel(this),
      m_plot(services.store, this), m_ledAnchor(this), m_gauge(this), m_statusLight(this), m_led(*this),
      m_panel({m_items, m_gauge, m_statusLight, m_plot, m_led}),
      m_tray(*this, services.trayShell, services.trayAvailable, m_hIcon),
      m_tick(services.powerSource, services.keepAwake, services.store, services.clock, m_panel, m_tray,
             *this),
      m_hoverRefresh(m_plot, *this), m_commands(*this, services.store, m_tick, m_tray),
      m_showRequest(*this, [this](bool shown) { emit showRequestDone(shown); })
{
    // A window of its own (its own taskbar entry) with a minimise box but no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(TEMPLATE_102.caption));
    setFont(TemplateFont(TEMPLATE_102.fontFace, TEMPLATE_102.pointSize));
    // The system menu cannot be extended under X11 window managers, so the window menu
    // keeps its own items; Window > Hide hides the window into the tray.
    setWindowIcon(m_hIcon);
    BuildMenu();
    BuildControls();
    LabelControlsByCaptions(*this);

    connect(&m_tick, &CStatusTick::profilesSaved, this, &CMonitorDlg::profilesSaved);
    connect(&m_tick, &CStatusTick::powerStatusTicked, this, &CMonitorDlg::powerStatusTicked);
    m_plot.setFocus();
}

CMonitorDlg::~CMonitorDlg() = default;

void CMonitorDlg::BuildMenu()
{
    m_menuBar = new QMenuBar(this);
    // Menus use the desktop's menu font, not the template's.
    m_menuBar->setFont(QApplication::font(m_menuBar));
    for (const MenuPopupTemplate& popup : MENU_138) {
        QMenu* menu = m_menuBar->addMenu(QString::fromLatin1(popup.text));
        for (const MenuItemTemplate& item : popup.items) {
            QAction* action = menu->addAction(QString::fromLatin1(item.text));
            const int command = item.command;
            connect(action, &QAction::triggered, this, [this, command] { m_commands.Run(command); });
        }
    }
    m_clientTop = m_menuBar->sizeHint().height();
}

void CMonitorDlg::BuildControls()
{
    const DialogUnits units(font());
    const QPoint clientOrigin(0, m_clientTop);
    auto place = [&](QWidget& widget, const ControlTemplate& control) {
        widget.setGeometry(units.Rect(control.x, control.y, control.cx, control.cy).translated(clientOrigin));
    };
    // A bitmap static takes its bitmap's size at the template's place.
    auto placeBitmap = [&](QLabel& label, const ControlTemplate& control) {
        const QPixmap pixmap = QPixmap::fromImage(LoadBitmapResource(control.imageId));
        label.setPixmap(pixmap);
        label.setGeometry(
            QRect(units.Rect(control.x, control.y, 0, 0).topLeft() + clientOrigin, pixmap.size()));
    };

    for (const ControlTemplate& control : TEMPLATE_102.controls) {
        switch (control.id) {
        case IDC_POWER_SOURCE_TEXT:
            m_powerSourceLabel.setText(QString::fromLatin1(control.text));
            m_powerSourceLabel.setAlignment(TemplateTextAlignment(control.align));
            place(m_powerSourceLabel, control);
            m_items[control.id] = &m_powerSourceLabel;
            continue;
        case IDC_LED_ANCHOR:
            // Hidden: only its place is used, for the LED.
            placeBitmap(m_ledAnchor, control);
            m_ledAnchor.setVisible(!control.hidden);
            m_statusLight.setGeometry(m_ledAnchor.geometry());
            continue;
        case IDC_PLOT: place(m_plot, control); continue;
        case IDC_GAUGE: place(m_gauge, control); continue;
        case IDC_KEEP_AWAKE:
            place(m_keepAwakeCheck, control);
            m_keepAwakeCheck.setAccessibleName(QStringLiteral("Keep Awake"));
            m_keepAwakeCheck.setAccessibleDescription(
                QStringLiteral("Keeps the computer from sleeping while this window runs"));
            connect(&m_keepAwakeCheck, &QCheckBox::clicked, this,
                    [this](bool checked) { m_commands.KeepAwakeClicked(checked); });
            continue;
        case IDC_DEFAULT_BUTTON:
            // Takes Enter and has no handler, so Enter does nothing.
            m_defaultButton = new QPushButton(QString::fromLatin1(control.text), this);
            m_defaultButton->setDefault(true);
            place(*m_defaultButton, control);
            m_defaultButton->setVisible(!control.hidden);
            continue;
        default: break;
        }

        QLabel* label = control.kind == ControlKind::StaticBitmap ? new CBitmapLabel(control.imageId, this)
                                                                  : new QLabel(this);
        if (control.kind == ControlKind::StaticBitmap) {
            placeBitmap(*label, control);
        } else {
            // Plain text before any text is set, so that no text is first looked at for
            // markup (Qt's rich-text check, whose code the program needs nowhere else).
            label->setTextFormat(Qt::PlainText);
            label->setText(QString::fromLatin1(control.text));
            label->setAlignment(TemplateTextAlignment(control.align));
            place(*label, control);
        }
        if (control.id > 0) {
            m_items[control.id] = label;
        }
    }

    // Tab order as in the template: the plot, then the check box.
    m_plot.setFocusPolicy(Qt::StrongFocus);
    m_keepAwakeCheck.setFocusPolicy(Qt::StrongFocus);
    setTabOrder(&m_plot, &m_keepAwakeCheck);

    m_gauge.SetRange32(0, 100);
    m_gauge.SetStep(1);

    const QRect client = units.Rect(0, 0, TEMPLATE_102.cx, TEMPLATE_102.cy);
    m_menuBar->setGeometry(0, 0, client.width(), m_clientTop);
    setFixedSize(client.width(), client.height() + m_clientTop);
    // The controls keep their places and their visibility from here on.
    m_led.Place(m_ledAnchor.geometry());
}

QLabel* CMonitorDlg::Item(int controlId) const
{
    const auto found = m_items.find(controlId);
    return found == m_items.end() ? nullptr : found->second;
}

void CMonitorDlg::OnShowRequest(const QByteArray& activationToken)
{
    m_tray.OnActivated(true);
    // The restore from minimised leaves the stacking to the window manager: ask for the front.
    raise();
    activateWindow();
    m_showRequest.AwaitOnScreen(activationToken);
}

void CMonitorDlg::PaintControl(QPainter& painter, bool /*printing*/) const
{
    m_led.Print(painter);
}

void CMonitorDlg::showEvent(QShowEvent* event)
{
    m_panel.ComeIntoSight(m_tick.Monitor().Value());
    // A dialog centres itself on the screen when shown; where a window manager places
    // windows, the window leaves its place to it.
    if (WindowManagerPlacesWindows()) {
        QWidget::showEvent(event);
        return;
    }
    QDialog::showEvent(event);
}

void CMonitorDlg::hideEvent(QHideEvent* event)
{
    m_panel.GoOutOfSight();
    QDialog::hideEvent(event);
}

void CMonitorDlg::paintEvent(QPaintEvent* event)
{
    m_led.Paint(*event);
}

}  // namespace voltrace
