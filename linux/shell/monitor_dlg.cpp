// SPDX-License-Identifier: MIT
#include "linux/shell/monitor_dlg.h"

#include "linux/shell/dialog_units.h"
#include "linux/shell/info_dialogs.h"
#include "linux/controls/resource_images.h"
#include "res/template_102.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTimerEvent>
#include <QWindow>

namespace voltrace {

CMonitorDlg::CMonitorDlg(const MonitorServices& services, QWidget* parent)
    : QDialog(parent), m_hIcon(VoltraceIcon()), m_recorder(services.store, services.clock),
      m_store(services.store), m_monitor(services.powerSource, services.keepAwake, m_recorder, *this,
                                         [this] { emit profilesSaved(m_store.SaveNow()); }),
      m_tray(services.trayShell), m_trayAvailable(services.trayAvailable), m_keepAwakeCheck(this),
      m_powerSourceLabel(this), m_plot(services.store, this), m_ledAnchor(this), m_gauge(this)
{
    // A window of its own (its own taskbar entry) with a minimise box but no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(TEMPLATE_102.caption));
    setFont(TemplateFont(TEMPLATE_102.fontFace, TEMPLATE_102.pointSize));
    BuildMenu();
    BuildControls();
    InitDialog();
}

CMonitorDlg::~CMonitorDlg()
{
    m_statusTimer.stop();
    m_hoverTimer.stop();
    m_tray.DeleteIcon();
}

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
            connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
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
            continue;
        case IDC_PLOT: place(m_plot, control); continue;
        case IDC_GAUGE: place(m_gauge, control); continue;
        case IDC_KEEP_AWAKE:
            place(m_keepAwakeCheck, control);
            connect(&m_keepAwakeCheck, &QCheckBox::clicked, this, &CMonitorDlg::OnKeepAwake);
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

        auto* label = new QLabel(this);
        if (control.kind == ControlKind::StaticBitmap) {
            placeBitmap(*label, control);
        } else {
            label->setText(QString::fromLatin1(control.text));
            label->setAlignment(TemplateTextAlignment(control.align));
            label->setTextFormat(Qt::PlainText);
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

    const QRect client = units.Rect(0, 0, TEMPLATE_102.cx, TEMPLATE_102.cy);
    m_menuBar->setGeometry(0, 0, client.width(), m_clientTop);
    setFixedSize(client.width(), client.height() + m_clientTop);
}

void CMonitorDlg::InitDialog()
{
    // The system menu cannot be extended under X11 window managers, so the window menu
    // keeps its own items; Window > Hide hides the window into the tray.
    setWindowIcon(m_hIcon);

    m_gauge.SetRange32(0, 100);
    m_gauge.SetStep(1);

    m_tray.SetCallbackMessage(g_trayMessage);
    m_tray.SetIcon(m_hIcon);
    m_tray.SetTip("Tavvy");
    m_tray.m_ownerWnd = this;
    m_tray.AddIcon();

    m_monitor.m_keepAwake = false;

    m_statusTimer.start(1000, this);
    // The 100-ms refresh runs only while the plot has a pointer change waiting for it,
    // so the program wakes once a second while the pointer is elsewhere.
    connect(&m_plot, &CPlotButton::hoverChanged, this, &CMonitorDlg::StartHoverRefresh);

    m_plot.setFocus();
}

QLabel* CMonitorDlg::Item(int controlId) const
{
    const auto found = m_items.find(controlId);
    return found == m_items.end() ? nullptr : found->second;
}

QRect CMonitorDlg::LedRect() const
{
    return m_ledAnchor.geometry();
}

void CMonitorDlg::StartHoverRefresh()
{
    if (!m_hoverTimer.isActive()) {
        m_hoverTimer.start(100, this);
    }
}

void CMonitorDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_statusTimer.timerId()) {
        OnTimer(TIMER_STATUS_TICK);
    } else if (event->timerId() == m_hoverTimer.timerId()) {
        OnTimer(TIMER_HOVER_TICK);
    }
    QDialog::timerEvent(event);
}

void CMonitorDlg::OnTimer(int timerId)
{
    if (timerId == TIMER_STATUS_TICK) {
        // The LED is painted at once when the tick has finished (and so has set its colour),
        // instead of through a posted update that wakes the event loop a second time.
        m_inStatusTick = true;
        m_monitor.OnSecondTick();
        m_inStatusTick = false;
        if (m_ledInvalidated) {
            m_ledInvalidated = false;
            repaint(LedRect());
        }
    } else if (timerId == TIMER_HOVER_TICK) {
        // A refresh that had nothing to take up ends the refresh until the next move.
        const bool pending = m_plot.HoverPending();
        m_plot.RefreshHover();
        if (!pending) {
            m_hoverTimer.stop();
        }
    }
}

void CMonitorDlg::OnCommand(int command)
{
    switch (command) {
    case ID_PLOT_CLEAR: OnClear(); break;
    case ID_PRINT_WINDOW: OnPrintWindow(); break;
    case ID_WINDOW_HIDE: OnHide(); break;
    case ID_HELP_NOTES: OnNotes(); break;
    case ID_HELP_ABOUT: OnAbout(); break;
    default: break;
    }
}

bool CMonitorDlg::event(QEvent* event)
{
    if (g_trayMessage != 0 && event->type() == static_cast<QEvent::Type>(g_trayMessage)) {
        const auto* notify = static_cast<TrayNotifyEvent*>(event);
        OnTrayNotify(notify->wParam(), notify->lParam());
        return true;
    }
    return QDialog::event(event);
}

std::intptr_t CMonitorDlg::OnTrayNotify(std::uintptr_t /*wParam*/, std::intptr_t lParam)
{
    if ((lParam & 0xFFFF) != WM_LBUTTONDBLCLK) {
        return 0;
    }
    if (isMinimized()) {
        showNormal();
        return 0;
    }
    showNormal();
    raise();
    activateWindow();
    // Focusing the dialog hands the focus on to the control that last had it.
    if (QWidget* last = focusWidget()) {
        last->setFocus();
    } else {
        setFocus();
    }
    if (QWindow* window = windowHandle()) {
        window->requestActivate();  // the foreground request
    }
    return 0;
}

void CMonitorDlg::OnShowRequest()
{
    OnTrayNotify(0, WM_LBUTTONDBLCLK);
    // The restore from minimised leaves the stacking to the window manager: ask for the front.
    raise();
    activateWindow();
    if (QWindow* window = windowHandle()) {
        window->requestActivate();
    }
}

void CMonitorDlg::HideToTray()
{
    if (m_trayAvailable && !m_trayAvailable()) {
        // With no tray host the icon cannot bring a hidden window back.
        showMinimized();
        return;
    }
    hide();
}

void CMonitorDlg::OnTrayAvailabilityChanged(bool available)
{
    if (available && !m_tray.m_added) {
        // The add at start-up found no tray: the host that has come takes the icon now, so
        // that the tooltip follows the ticks again.
        m_tray.AddIcon();
    }
    if (!available && isHidden()) {
        // The icon that could restore the hidden window has gone: keep the window reachable.
        showMinimized();
    }
}

void CMonitorDlg::OnClear()
{
    m_store.ResetToDefaults();
}

void CMonitorDlg::OnHide()
{
    HideToTray();
}

void CMonitorDlg::OnKeepAwake()
{
    m_monitor.m_keepAwake = m_keepAwakeCheck.isChecked();
}

void CMonitorDlg::OnAbout()
{
    CAboutDlg dialog(this);
    dialog.exec();
}

void CMonitorDlg::OnNotes()
{
    CNotesDlg dialog(this);
    dialog.exec();
}

void CMonitorDlg::OnPrintWindow()
{
    if (!m_printDlg) {
        m_printDlg.emplace();
    }
    CPrintDialogChooser chooser;
    m_printDlg->PrintWindow(*this, chooser);
}

void CMonitorDlg::SetItemText(int controlId, const std::string& text)
{
    if (QLabel* label = Item(controlId)) {
        label->setText(QString::fromStdString(text));
    }
}

bool CMonitorDlg::IsGaugeEnabled() const
{
    return m_gauge.isEnabled();
}

void CMonitorDlg::EnableGauge(bool enable)
{
    m_gauge.setEnabled(enable);
}

void CMonitorDlg::SetGaugePosition(int position)
{
    m_gauge.SetPos(position);
}

void CMonitorDlg::SetGaugeColorState(int state)
{
    m_gauge.SetColorState(state);
}

void CMonitorDlg::SetTrayTip(const std::string& tip)
{
    m_tray.SetTip(tip.c_str());
}

void CMonitorDlg::InvalidateLed()
{
    if (m_inStatusTick) {
        m_ledInvalidated = true;  // painted when the tick ends
        return;
    }
    update(LedRect());
}

void CMonitorDlg::InvalidatePlot()
{
    m_plot.update();
}

void CMonitorDlg::PaintControl(QPainter& painter, bool /*printing*/) const
{
    m_ledImages.Draw(painter, LedRect().topLeft(), m_monitor.LedImage());
}

void CMonitorDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    PaintControl(painter, false);
}

}  // namespace voltrace
