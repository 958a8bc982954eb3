// SPDX-License-Identifier: MIT
#pragma once

namespace voltrace {

// Makes Qt build the accessible objects of the program's windows and controls from
// now on: the custom-drawn controls get their roles, names and values, and the main
// window leaves out of its accessible children the template controls it keeps
// hidden for good (the default push button that only takes Enter, and the LED's
// anchor), so assistive technology meets only what a user sees. Call it once the
// application object exists, before any window is made; calling it again does nothing.
void InstallAccessibility();

class CMonitorDlg;

// Makes each caption of the main window ("Power Source:", "Keep Awake:" and the others
// ending in a colon) the label of the control right of it on its row, as the template
// lays them out, so a screen reader reads the two together: "Power Source: Battery".
void LabelControlsByCaptions(CMonitorDlg& window);

}  // namespace voltrace
