// SPDX-License-Identifier: MIT
#pragma once

#include "core/print_mapping.h"

class QPrinter;

namespace voltrace {

// The printer's page as device units: printable area, its offsets from the paper's
// edges and the resolution, read from the printer's current page layout.
PrinterPageMetrics ReadPageMetrics(const QPrinter& printer);

}  // namespace voltrace
