// SPDX-License-Identifier: MIT
#pragma once

#include <QProxyStyle>

namespace voltrace {

// The desktop's own style, except that the menu bar's overflow arrows are read from the
// style's images only when they are first drawn. A menu bar asks for them as it is made,
// and reading them then loads every one of Qt's image format plugins into the program
// (each is asked whether it knows the images' format), for arrows that a menu bar wide
// enough for its menus never shows.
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
