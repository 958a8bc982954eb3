// SPDX-License-Identifier: MIT
#include "linux/controls/plot_button.h"
#include "tests/support/private_qt_environment.h"
#include "tests/support/profile_store_fixture.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace voltrace;

namespace {

// The plot at the main window's size for an 8-point interface font (212 x 98 dialog
// units), with the pointer over it so that the crosshair and both labels are drawn.
void BM_FullPlotPaint(benchmark::State& state)
{
    TestProfileStore store(FillRecordedDay);
    CPlotButton plot(*store);
    plot.resize(318, 159);
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 60), QPointF(150, 60), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&plot, &move);
    plot.RefreshHover();

    QImage image(plot.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        plot.PaintControl(painter, false);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FullPlotPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    const PrivateQtEnvironment environment;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
