// SPDX-License-Identifier: MIT
#include "linux/window/deferred_icon_style.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QWidget>

#include <optional>

namespace voltrace {

namespace {

// A style's standard icon, asked of the style the first time it is drawn or measured.
class CDeferredStandardIcon final : public QIconEngine {
public:
    CDeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : m_style(style), m_which(which), m_widget(const_cast<QWidget*>(widget))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    // The styles give these arrows on every desktop; asking would read them.
    bool isNull() override { return m_icon ? m_icon->isNull() : false; }
    QString key() const override { return QStringLiteral("voltrace-deferred-standard-icon"); }
    // A copy made before the first draw loads its own icon later; one made afterwards shares the
    // icon already held.
    QIconEngine* clone() const override { return new CDeferredStandardIcon(*this); }

private:
    const QIcon& Icon()
    {
        // Once set, the optional means the style has been asked, so even a null icon is kept and
        // not asked for again.
        if (!m_icon) {
            // The style may have been destroyed since the icon was handed out; its QPointer is
            // then null and an empty icon is kept instead.
            m_icon = m_style ? m_style->standardIcon(m_which, nullptr, m_widget) : QIcon();
        }
        return *m_icon;
    }

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QPointer<QWidget> m_widget;
    std::optional<QIcon> m_icon;
};

}  // namespace

// Creates a second instance by name, because QProxyStyle takes ownership of its base and must not
// take the application's current style.
CDeferredIconStyle::CDeferredIconStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
{
}

QIcon CDeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                       const QWidget* widget) const
{
    // The option belongs to the caller and may be gone when the icon is drawn, so a request
    // carrying one is answered at once.
    if (option == nullptr && (standardIcon == SP_ToolBarHorizontalExtensionButton ||
                              standardIcon == SP_ToolBarVerticalExtensionButton)) {
        // QIcon takes ownership of the engine. The engine gets baseStyle(), not this: asking this
        // style would yield another deferred icon, and drawing would recurse without end.
        return QIcon(new CDeferredStandardIcon(baseStyle(), standardIcon, widget));
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

}  // namespace voltrace
