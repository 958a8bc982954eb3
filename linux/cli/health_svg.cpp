// SPDX-License-Identifier: MIT
#include "linux/cli/health_svg.h"

#include "core/health_chart.h"

#include <QDate>
#include <QXmlStreamWriter>

#include <set>

namespace voltrace {

namespace {

// Draws the wear history as an SVG text in one pass. The records become a series of days, the
// series gets a fitted trend, and the layout turns both into coordinates; the rest writes elements
// through one QXmlStreamWriter that the helpers share. The order of the calls is the painting
// order, since SVG puts later elements on top: background, grid, axes, capacity line, dots, trend.
// Numbers meant for programs keep a dot as decimal sign, while labels for people go through the
// locale.
QString Number(double value)
{
    // Coordinates are in the document's own syntax, never the locale's.
    return QString::number(value, 'f', 2);
}

// A CivilDay is taken as a count of days from 1970-01-01: 0 is that day itself and 31 is
// 1970-02-01.
QDate DateOf(CivilDay day)
{
    return QDate(1970, 1, 1).addDays(day);
}

// Leaves the element open for more attributes: the writer closes an empty element only when
// something other than an attribute follows. The trend line gets an extra attribute that way.
void Line(QXmlStreamWriter& svg, double x1, double y1, double x2, double y2, const QString& cssClass)
{
    svg.writeEmptyElement(QStringLiteral("line"));
    svg.writeAttribute(QStringLiteral("class"), cssClass);
    svg.writeAttribute(QStringLiteral("x1"), Number(x1));
    svg.writeAttribute(QStringLiteral("y1"), Number(y1));
    svg.writeAttribute(QStringLiteral("x2"), Number(x2));
    svg.writeAttribute(QStringLiteral("y2"), Number(y2));
}

// y is the baseline of the text, and anchor says which part of it sits at x. writeCharacters
// escapes markup, so a battery name with "&" or "<" keeps the document well formed.
void Text(QXmlStreamWriter& svg, double x, double y, const QString& anchor, const QString& cssClass,
          const QString& text)
{
    svg.writeStartElement(QStringLiteral("text"));
    svg.writeAttribute(QStringLiteral("class"), cssClass);
    svg.writeAttribute(QStringLiteral("x"), Number(x));
    svg.writeAttribute(QStringLiteral("y"), Number(y));
    svg.writeAttribute(QStringLiteral("text-anchor"), anchor);
    svg.writeCharacters(text);
    svg.writeEndElement();
}

}  // namespace

std::string HealthChartSvg(const std::vector<HealthRecord>& history, CivilDay today, const QLocale& locale)
{
    // The distinct names decide the kind of chart. An empty history has none, so it takes the
    // combined path and *batteries.begin() is not evaluated.
    std::set<std::string> batteries;
    for (const HealthRecord& record : history) {
        batteries.insert(record.battery);
    }
    const bool single = batteries.size() == 1;
    const std::vector<HealthPoint> series =
        single ? HealthSeries(history, *batteries.begin()) : CombinedHealthSeries(history);
    const std::optional<HealthTrend> trend = FitHealthTrend(series, today);
    const HealthChartLayout chart = LayOutHealthChart(series, trend, HEALTH_CHART_WIDTH, HEALTH_CHART_HEIGHT);

    QString text;
    QXmlStreamWriter svg(&text);
    svg.setAutoFormatting(true);
    svg.writeStartDocument();
    svg.writeStartElement(QStringLiteral("svg"));
    svg.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    svg.writeAttribute(QStringLiteral("width"), Number(chart.width));
    svg.writeAttribute(QStringLiteral("height"), Number(chart.height));
    svg.writeAttribute(QStringLiteral("viewBox"),
                       QStringLiteral("0 0 %1 %2").arg(Number(chart.width), Number(chart.height)));
    // Only a "%" followed by a digit is a place marker for arg(), so the one in "% of design"
    // stays as written.
    const QString title = single ? QStringLiteral("Battery capacity of %1, % of design")
                                       .arg(QString::fromStdString(*batteries.begin()))
                                 : QStringLiteral("Battery capacity, % of design");
    svg.writeTextElement(QStringLiteral("title"), title);
    svg.writeTextElement(QStringLiteral("style"),
                         QStringLiteral("text{font-family:sans-serif;font-size:12px;fill:#333}"
                                        ".title{font-size:15px}.grid{stroke:#ddd;stroke-width:1}"
                                        ".axis{stroke:#555;stroke-width:1}"
                                        ".capacity{fill:none;stroke:#1f6fb2;stroke-width:2}"
                                        ".point{fill:#1f6fb2}"
                                        ".trend{stroke:#c0392b;stroke-width:2;stroke-dasharray:6 4}"));
    // Written before everything visible, as it would cover whatever came earlier.
    svg.writeEmptyElement(QStringLiteral("rect"));
    svg.writeAttribute(QStringLiteral("width"), Number(chart.width));
    svg.writeAttribute(QStringLiteral("height"), Number(chart.height));
    svg.writeAttribute(QStringLiteral("fill"), QStringLiteral("#fff"));
    Text(svg, chart.left, chart.top - 16, QStringLiteral("start"), QStringLiteral("title"), title);

    // The label's baseline is set 4 below the grid line, so that the 12 px text stands about
    // centred on it.
    for (const HealthChartLayout::PercentTick& tick : chart.percentTicks) {
        Line(svg, chart.left, tick.y, chart.right, tick.y, QStringLiteral("grid"));
        Text(svg, chart.left - 8, tick.y + 4, QStringLiteral("end"), QStringLiteral("percent-label"),
             locale.toString(tick.percent, 'f', 0) + QStringLiteral(" %"));
    }
    for (const HealthChartLayout::DayTick& tick : chart.dayTicks) {
        Line(svg, tick.x, chart.bottom, tick.x, chart.bottom + 5, QStringLiteral("axis"));
        Text(svg, tick.x, chart.bottom + 20, QStringLiteral("middle"), QStringLiteral("date-label"),
             locale.toString(DateOf(tick.day), QLocale::ShortFormat));
    }
    Line(svg, chart.left, chart.bottom, chart.right, chart.bottom, QStringLiteral("axis"));
    Line(svg, chart.left, chart.top, chart.left, chart.bottom, QStringLiteral("axis"));

    // Makes the "x,y x,y" list of a polyline, such as "60.00,40.50 75.00,41.25". A decimal comma
    // would break the pairs apart, hence Number and not the locale.
    QStringList points;
    for (const HealthChartLayout::Point& point : chart.points) {
        points << Number(point.x) + ',' + Number(point.y);
    }
    svg.writeEmptyElement(QStringLiteral("polyline"));
    svg.writeAttribute(QStringLiteral("class"), QStringLiteral("capacity"));
    svg.writeAttribute(QStringLiteral("points"), points.join(' '));
    // One index serves both lists, so the layout must hold a point for each entry of series, in
    // the same order: the position comes from chart.points, the date and percent from series.
    for (std::size_t i = 0; i < series.size(); ++i) {
        svg.writeEmptyElement(QStringLiteral("circle"));
        svg.writeAttribute(QStringLiteral("class"), QStringLiteral("point"));
        svg.writeAttribute(QStringLiteral("cx"), Number(chart.points[i].x));
        svg.writeAttribute(QStringLiteral("cy"), Number(chart.points[i].y));
        svg.writeAttribute(QStringLiteral("r"), QStringLiteral("3"));
        svg.writeAttribute(QStringLiteral("data-date"), QString::fromStdString(FormatIsoDate(series[i].day)));
        svg.writeAttribute(QStringLiteral("data-percent"), QString::number(series[i].percent, 'f', 3));
    }
    if (trend && chart.trendStart && chart.trendEnd) {
        Line(svg, chart.trendStart->x, chart.trendStart->y, chart.trendEnd->x, chart.trendEnd->y,
             QStringLiteral("trend"));
        // Lands on the trend line just written, so it must come before Text starts the next
        // element.
        svg.writeAttribute(QStringLiteral("data-points-per-year"),
                           QString::number(trend->pointsPerYear, 'f', 3));
        Text(svg, chart.right, chart.top - 16, QStringLiteral("end"), QStringLiteral("trend-label"),
             QStringLiteral("trend: %1 points a year").arg(locale.toString(trend->pointsPerYear, 'f', 1)));
    }
    svg.writeEndElement();
    svg.writeEndDocument();
    // toStdString encodes as UTF-8, the default encoding of XML.
    return text.toStdString();
}

}  // namespace voltrace
