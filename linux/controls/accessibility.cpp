// SPDX-License-Identifier: MIT
#include "linux/controls/accessibility.h"

#include "linux/controls/gauge_ctrl.h"
#include "linux/controls/plot_button.h"
#include "linux/controls/status_light.h"

#include <QAccessibleWidget>

namespace voltrace {

namespace {

// The gauge as a progress bar: its name carries the charge it shows, its description
// what its colour means. It offers no value interface: Qt's bridge gives every object
// with one Increase and Decrease actions, and nobody but the battery moves this bar.
class CGaugeAccessible : public QAccessibleWidget {
public:
    explicit CGaugeAccessible(CGaugeCtrl* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    // The downcast holds because the constructor accepts nothing but a CGaugeCtrl.
    CGaugeCtrl* Gauge() const { return static_cast<CGaugeCtrl*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return GaugeAccessibleName(Gauge()->GetPos());
        case QAccessible::Description: return GaugeColourMeaning(Gauge()->m_colorState);
        case QAccessible::Value: return QStringLiteral("%1%").arg(Gauge()->GetPos());
        default: return QAccessibleWidget::text(t);
        }
    }
};

// The plot as a chart; it takes the focus but has no action of its own. While the
// keyboard's readout cursor shows, its name is what the readout says.
class CPlotAccessible : public QAccessibleWidget {
public:
    explicit CPlotAccessible(CPlotButton* plot) : QAccessibleWidget(plot, QAccessible::Chart) {}

    QString text(QAccessible::Text t) const override
    {
        const auto* plot = static_cast<const CPlotButton*>(widget());
        switch (t) {
        case QAccessible::Name:
            return plot->ReadoutCursorShown() ? plot->ReadoutCursorText()
                                              : QString::fromLatin1(PLOT_ACCESSIBLE_NAME);
        case QAccessible::Description:
            return QStringLiteral("Charge and discharge of the battery over four hours, as recorded "
                                  "and projected. Left and Right move a readout along the curves by a "
                                  "minute, with Shift by ten; Home and End go to the ends");
        default: return QAccessibleWidget::text(t);
        }
    }
};

// The status light as an image named by what its colour means.
class CStatusLightAccessible : public QAccessibleWidget {
public:
    explicit CStatusLightAccessible(CStatusLight* light) : QAccessibleWidget(light, QAccessible::Graphic) {}

    // Seen whenever the window that paints the light is.
    QAccessible::State state() const override
    {
        // The base class judges by the widget's own visibility, which is wrong for a light that
        // its parent paints while the widget stays hidden. Only the invisible bit is replaced; a
        // light without a parent counts as invisible.
        QAccessible::State state = QAccessibleWidget::state();
        const QWidget* window = widget()->parentWidget();
        state.invisible = window == nullptr || !window->isVisible();
        return state;
    }
    // Where the window paints the light (Qt gives a hidden widget no place on the screen).
    QRect rect() const override
    {
        // Asks the state() above, so the two answers agree: an invisible light has an empty
        // rectangle.
        if (state().invisible) {
            return QRect();
        }
        // Built from the hidden widget's own position and size, so its geometry must match the
        // place where the window paints the light.
        return QRect(widget()->mapToGlobal(QPoint(0, 0)), widget()->size());
    }

    QString text(QAccessible::Text t) const override
    {
        const auto* light = static_cast<const CStatusLight*>(widget());
        switch (t) {
        case QAccessible::Name: return light->Meaning();
        case QAccessible::Description: return CStatusLight::Legend();
        default: return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* ControlsFactory(const QString& className, QObject* object)
{
    // Qt asks with the object's class name and then those of its base classes, so a subclass of a
    // control is matched too. The qobject_cast confirms the type before the wrapper relies on it.
    if (className == QLatin1String(CGaugeCtrl::staticMetaObject.className())) {
        if (auto* gauge = qobject_cast<CGaugeCtrl*>(object)) {
            return new CGaugeAccessible(gauge);
        }
    } else if (className == QLatin1String(CPlotButton::staticMetaObject.className())) {
        if (auto* plot = qobject_cast<CPlotButton*>(object)) {
            return new CPlotAccessible(plot);
        }
    } else if (className == QLatin1String(CStatusLight::staticMetaObject.className())) {
        if (auto* light = qobject_cast<CStatusLight*>(object)) {
            return new CStatusLightAccessible(light);
        }
    }
    // Null tells Qt that this factory has nothing for the class, and the search goes on elsewhere.
    return nullptr;
}

}  // namespace

void InstallAccessibleControls()
{
    // Makes repeated calls harmless. The flag has no lock, so the calls belong on one thread.
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(&ControlsFactory);
    }
}

QString GaugeAccessibleName(int position)
{
    return QStringLiteral("%1 %2%").arg(QLatin1String(GAUGE_ACCESSIBLE_NAME)).arg(position);
}

QString GaugeColourMeaning(int colorState)
{
    switch (colorState) {
    case 1: return QStringLiteral("Red: battery critical");
    case 2: return QStringLiteral("Yellow: battery low");
    case 3: return QStringLiteral("Blue: charge neither high nor low");
    case 4: return QStringLiteral("Green: battery high");
    default: return QStringLiteral("Grey: battery status unknown or no battery");
    }
}

}  // namespace voltrace
