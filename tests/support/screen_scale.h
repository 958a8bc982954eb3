// SPDX-License-Identifier: MIT
#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/private/qhighdpiscaling_p.h>

namespace voltrace {

// Scales the primary screen by factor while it lives, as QT_SCREEN_SCALE_FACTORS would,
// so that widgets shown on it meanwhile have that device pixel ratio.
class ScreenScale {
public:
    explicit ScreenScale(qreal factor) { Set(factor); }
    ~ScreenScale() { Set(1.0); }
    ScreenScale(const ScreenScale&) = delete;
    ScreenScale& operator=(const ScreenScale&) = delete;

private:
    static void Set(qreal factor)
    {
        QHighDpiScaling::setScreenFactor(QGuiApplication::primaryScreen(), factor);
    }
};

}  // namespace voltrace
