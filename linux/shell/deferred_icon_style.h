// SPDX-License-Identifier: MIT
#pragma once

#include <QProxyStyle>

namespace voltrace {

// The desktop's own style, except that the menu bar's overflow arrows are read from the
// style's images only when they are first drawn. A menu bar asks for them as it is made,
// and reading them then costs the idle program Qt's image plugins (every one of them is
// loaded to learn the images' format) and the PNG decoder, for arrows that a menu bar
// wide enough for its menus never shows.
class CDeferredIconStyle final : public QProxyStyle {
    Q_OBJECT

public:
    // Over the style QApplication::style() is now: the desktop's, or the one the user
    // asked for with -style or QT_STYLE_OVERRIDE.
    CDeferredIconStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace voltrace
