// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace voltrace {

// What assistive technology is told about the custom-drawn controls, which Qt knows
// only as bare widgets: the gauge is a progress bar named with the charge it shows, the
// plot a chart, the status light an image named by its colour's meaning.

inline constexpr const char* GAUGE_ACCESSIBLE_NAME = "Battery charge";
inline constexpr const char* PLOT_ACCESSIBLE_NAME = "Battery profiles";

// Makes Qt build these controls' accessible objects from now on. Call it once the
// application object exists and before the controls are made; calling it again
// does nothing.
void InstallAccessibleControls();

// The gauge as a screen reader names it: "Battery charge 57%".
QString GaugeAccessibleName(int position);

// The gauge's colour and what it means: "Green: battery high", "Yellow: battery low"
// and so on.
QString GaugeColourMeaning(int colorState);

}  // namespace voltrace
