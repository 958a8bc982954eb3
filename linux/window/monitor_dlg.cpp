// SPDX-License-Identifier: MIT
#include "linux/window/monitor_dlg.h"

#include "linux/controls/bitmap_label.h"
#include "linux/controls/resource_images.h"
#include "linux/controls/screen_paint.h"
#include "linux/window/dialog_units.h"
#include "linux/window/info_dialogs.h"
#include "linux/window/window_accessible.h"
#include "linux/window/window_placement.h"
#include "linux/window/x11_start_state.h"
#include "res/template_102.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimerEvent>
#include <QWindow>

#include <cstdio>

namespace voltrace {

namespace {

// How often a show request looks whether the window has come up.
constexpr int SHOW_CHECK_INTERVAL_MS = 20;

}  // namespace

CMonitorDlg::CMonitorDlg(const MonitorServices& services, QWidget* parent)
    : QDialog(parent), m_hIcon(VoltraceIcon()), m_recorder(services.store, services.clock),
      m_store(services.store), m_monitor(services.powerSource, services.keepAwake, m_recorder),
      m_trayShell(services.trayShell), m_tray(services.trayShell), m_trayAvailable(services.trayAvailable),
      m_keepAwakeCheck(this), m_powerSourceLabel(this), m_plot(services.store, this), m_ledAnchor(this),
      m_gauge(this), m_statusLight(this)
{
    // A window of its own (its own taskbar entry) with a minimise box but no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(TEMPLATE_102.caption));
    setFont(TemplateFont(TEMPLATE_102.fontFace, TEMPLATE_102.pointSize));
    BuildMenu();
    BuildControls();
    LabelControlsByCaptions(*this);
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
        if (control.kind == ControlKind::StaticText && control.id > 0) {
            m_shownTexts[control.id] = control.text;
        }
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

    const QRect client = units.Rect(0, 0, TEMPLATE_102.cx, TEMPLATE_102.cy);
    m_menuBar->setGeometry(0, 0, client.width(), m_clientTop);
    setFixedSize(client.width(), client.height() + m_clientTop);
    // The controls keep their places and their visibility from here on.
    m_ledClearOfControls = !ChildOverlaps(*this, LedRect());
}

void CMonitorDlg::InitDialog()
{
    // The system menu cannot be extended under X11 window managers, so the window menu
    // keeps its own items; Window > Hide hides the window into the tray.
    setWindowIcon(m_hIcon);

    m_gauge.SetRange32(0, 100);
    m_gauge.SetStep(1);

    // The tray's activations reach OnTrayActivated through the shell's signal, connected
    // by whoever made the shell.
    m_trayShell.SetIcon(m_hIcon);
    m_tray.RecordChanged();  // the modify rule: before the add it only keeps the icon
    m_tray.AddAtStart();

    m_monitor.SetKeepAwake(false);

    // A coarse timer (Qt's default, named here): Qt moves each tick by up to 5 % onto a round
    // fraction of the second, where the tray check and other programs' coarse timers wake
    // too, so that their wake-ups fall together.
    m_statusTimer.start(1000, Qt::CoarseTimer, &m_timerTarget);
    // The 100-ms refresh runs only while the plot has a pointer change waiting for it,
    // so the program wakes once a second while the pointer is elsewhere.
    connect(&m_plot, &CPlotButton::hoverChanged, this, &CMonitorDlg::StartHoverRefresh);

    m_plot.setFocus();

    m_showCheck.setInterval(SHOW_CHECK_INTERVAL_MS);
    connect(&m_showCheck, &QTimer::timeout, this, &CMonitorDlg::CheckShownOnRequest);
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
        m_hoverTimer.start(100, Qt::CoarseTimer, &m_timerTarget);
    }
}

void CMonitorDlg::CTimerTarget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_window.m_statusTimer.timerId()) {
        m_window.OnTimer(TIMER_STATUS_TICK);
    } else if (event->timerId() == m_window.m_hoverTimer.timerId()) {
        m_window.OnTimer(TIMER_HOVER_TICK);
    }
}

void CMonitorDlg::OnTimer(int timerId)
{
    if (timerId == TIMER_STATUS_TICK) {
        const StatusValue& value = m_monitor.OnSecondTick();
        ApplyStatus(value);
        // Every successful read, and only such a read, sets the tray tip.
        emit powerStatusTicked(m_monitor.m_powerStatus, value.setTrayTip);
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

void CMonitorDlg::ApplyStatus(const StatusValue& value)
{
    // Out of sight, the widgets are left as they are: nobody sees them, and the window
    // brings them up to date from the latest value before it is seen again.
    const bool seen = !m_panelOutOfSight;
    if (seen && value.panelChanged) {
        ApplyPanel(value);
    }
    if (value.setTrayTip) {
        m_tray.SetTip(value.trayTip);
    }
    if (value.repaintPlot) {
        if (seen) {
            m_plot.ProfilesChanged();
        } else {
            m_plotRepaintPending = true;
        }
    }
    if (seen) {
        // The LED is painted at once, now that it has its colour, instead of through a
        // posted update that wakes the event loop a second time.
        m_ledImage = value.ledImage;
        if (!PaintLedOntoScreen()) {
            repaint(LedRect());
        }
    }
    // The save comes last, as the tick's own last step.
    if (value.saveDue) {
        emit profilesSaved(m_store.SaveNow());
    }
}

void CMonitorDlg::ApplyPanel(const StatusValue& value)
{
    ApplyText(IDC_POWER_SOURCE_TEXT, value.powerSource);
    ApplyText(IDC_BATTERY_FLAG_TEXT, value.batteryFlag);
    ApplyText(IDC_PERCENT_TEXT, value.percent);
    ApplyText(IDC_LIFE_REMAINING_TEXT, value.remaining);
    ApplyText(IDC_LIFE_EXPECTED_TEXT, value.expected);
    if (m_gauge.isEnabled() != value.gaugeEnabled) {
        m_gauge.setEnabled(value.gaugeEnabled);
    }
    // Both repaint the gauge only when they change it.
    m_gauge.SetPos(value.gaugePosition);
    m_gauge.SetColorState(value.gaugeColorState);
    // Assistive technology hears the light's colour (its pair's first image), not its blink.
    m_statusLight.SetLedBase(value.ledImage / 2 * 2);
}

void CMonitorDlg::BringPanelUpToDate()
{
    if (!m_panelOutOfSight) {
        return;
    }
    m_panelOutOfSight = false;
    // Each of these marks what it changes for the coming paint; a restored window whose
    // picture Qt kept repaints only that.
    const StatusValue& value = m_monitor.Value();
    ApplyPanel(value);
    if (m_plotRepaintPending) {
        m_plotRepaintPending = false;
        m_plot.ProfilesChanged();
    }
    if (m_ledImage != value.ledImage) {
        m_ledImage = value.ledImage;
        update(LedRect());
    }
}

void CMonitorDlg::hideEvent(QHideEvent* event)
{
    m_panelOutOfSight = true;
    QDialog::hideEvent(event);
}

void CMonitorDlg::ApplyText(int controlId, const std::string& text)
{
    std::string& shown = m_shownTexts[controlId];
    if (shown == text) {
        return;
    }
    shown = text;
    if (QLabel* label = Item(controlId)) {
        label->setText(QString::fromStdString(text));
    }
}

void CMonitorDlg::OnTrayActivated(bool primary)
{
    switch (RestoreForActivation(primary, isMinimized())) {
    case TrayRestore::Nothing: return;
    case TrayRestore::ShowNormal: showNormal(); return;
    case TrayRestore::ShowNormalAndActivate: break;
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
}

void CMonitorDlg::OnShowRequest(const QByteArray& activationToken)
{
    m_activationToken = activationToken;
    OnTrayActivated(true);
    // The restore from minimised leaves the stacking to the window manager: ask for the front.
    raise();
    activateWindow();
    // The window comes up through the display server and the window manager: the
    // request is answered once it is there.
    m_showDeadline = QDeadlineTimer(SHOW_REQUEST_WAIT_MS);
    CheckShownOnRequest();
}

bool CMonitorDlg::OnScreen() const
{
    const QWindow* window = windowHandle();
    return isVisible() && !isMinimized() && window != nullptr && window->isExposed();
}

void CMonitorDlg::CheckShownOnRequest()
{
    const bool shown = OnScreen();
    if (!shown && !m_showDeadline.hasExpired()) {
        if (!m_showCheck.isActive()) {
            m_showCheck.start();
        }
        return;
    }
    m_showCheck.stop();
    if (shown) {
        // A Wayland compositor takes the token only for a surface that is on the screen,
        // and Qt's Wayland activation reads it from the environment at the request and
        // then removes it.
        if (!m_activationToken.isEmpty()) {
            qputenv("XDG_ACTIVATION_TOKEN", m_activationToken);
        }
        if (QWindow* window = windowHandle()) {
            window->requestActivate();
        }
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }
    m_activationToken.clear();
    emit showRequestDone(shown);
}

void CMonitorDlg::HideToTray()
{
    const bool hostAvailable = !m_trayAvailable || m_trayAvailable();
    if (HideForTrayHost(hostAvailable) == TrayHide::Minimise) {
        showMinimized();
        return;
    }
    // Hidden as a normal window, so that it comes back as one: a window minimised now, or
    // minimised once and restored by the window manager, would be mapped minimised again.
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    ClearIconicStartHint(*this);
    hide();
}

void CMonitorDlg::OnTrayAvailabilityChanged(bool available)
{
    if (m_tray.OnHostAvailabilityChanged(available, isHidden())) {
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
    m_monitor.SetKeepAwake(m_keepAwakeCheck.isChecked());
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
        m_printDlg.emplace(CPrintLoader::Candidates(QCoreApplication::applicationDirPath()));
    }
    if (!m_printDlg->PrintWindow(*this)) {
        const QString reason = m_printDlg->Error();
        std::fprintf(stderr, "voltrace: printing is not available: %s\n", qPrintable(reason));
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Printing is not available: ") + reason);
    }
}

bool CMonitorDlg::PaintLedOntoScreen()
{
    if (!m_ledClearOfControls) {
        return false;
    }
    return PaintOntoScreen(*this, LedRect(), [this](QPainter& painter) { return DrawLedOpaque(painter); });
}

bool CMonitorDlg::DrawLedOpaque(QPainter& painter) const
{
    return m_ledImages.DrawOpaque(painter, LedRect().topLeft(), m_ledImage,
                                  palette().brush(QPalette::Window));
}

void CMonitorDlg::PaintControl(QPainter& painter, bool /*printing*/) const
{
    m_ledImages.Draw(painter, LedRect().topLeft(), m_ledImage);
}

void CMonitorDlg::showEvent(QShowEvent* event)
{
    BringPanelUpToDate();
    // A dialog centres itself on the screen when shown; where a window manager places
    // windows, the window leaves its place to it.
    if (WindowManagerPlacesWindows()) {
        QWidget::showEvent(event);
        return;
    }
    QDialog::showEvent(event);
}

void CMonitorDlg::paintEvent(QPaintEvent* event)
{
    // Qt fills the window's background first. The window is not marked opaque
    // (Qt::WA_OpaquePaintEvent) to save that pass on the LED's square: on X11 every flush
    // of such a window takes an extra CopyArea request, which costs what the pass saved.
    const QRect led = LedRect();
    if (!event->region().intersects(led)) {
        return;
    }
    QPainter painter(this);
    if (!DrawLedOpaque(painter)) {
        m_ledImages.Draw(painter, led.topLeft(), m_ledImage);
    }
}

}  // namespace voltrace
