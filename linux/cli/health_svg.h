// SPDX-License-Identifier: MIT
#pragma once

#include "core/health_history.h"

#include <QLocale>

#include <string>
#include <vector>

namespace voltrace {

inline constexpr double HEALTH_CHART_WIDTH = 720;
inline constexpr double HEALTH_CHART_HEIGHT = 400;

// The capacity chart as a standalone SVG document: the recorded days' capacity in
// percent of the design (one battery's, or all batteries' combined when the history
// names several), each day a dot joined by a line, and the fitted trend line over the
// days it was fitted on. Dates and numbers on the axes are written as locale writes them.
// Each dot carries its date and percent (data-date, data-percent) for whoever reads
// the file back.
std::string HealthChartSvg(const std::vector<HealthRecord>& history, CivilDay today, const QLocale& locale);

}  // namespace voltrace
