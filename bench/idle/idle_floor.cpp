// SPDX-License-Identifier: MIT
// The least a Qt window that changes ten by ten pixels once a second can cost: the yardstick
// for voltrace's idle figures on the same machine. Measure it the way voltrace is measured:
//
//   bench/idle/measure_idle.py --build build
//
// It sets the same X11 transfer option as voltrace and repaints its square the way a plain
// Qt widget does, with repaint() at the end of the timer event. (voltrace puts its status
// light straight into the window's backing store instead, which skips Qt's paint pass;
// docs/performance.md says what that saves.)
#include <QApplication>
#include <QBasicTimer>
#include <QPainter>
#include <QTimerEvent>
#include <QWidget>

namespace {

class BlinkingSquare final : public QWidget {
public:
    BlinkingSquare()
    {
        resize(200, 100);
        m_timer.start(1000, this);
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() == m_timer.timerId()) {
            m_on = !m_on;
            repaint(SQUARE);
        }
    }

    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(SQUARE, m_on ? Qt::green : Qt::gray);
    }

private:
    static constexpr QRect SQUARE{10, 10, 10, 10};
    QBasicTimer m_timer;
    bool m_on = false;
};

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    QApplication app(argc, argv);
    BlinkingSquare window;
    window.show();
    return app.exec();
}
