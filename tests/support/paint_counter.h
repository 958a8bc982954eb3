// SPDX-License-Identifier: MIT
#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

#include <vector>

namespace voltrace {

// Counts the paint events a widget receives and keeps each one's region. Install it as
// the widget's event filter, or give the widget to the constructor.
class PaintCounter : public QObject {
public:
    PaintCounter() = default;
    explicit PaintCounter(QObject& watched) { watched.installEventFilter(this); }

    int paints = 0;
    std::vector<QRegion> regions;

    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        }
        return false;
    }
};

}  // namespace voltrace
