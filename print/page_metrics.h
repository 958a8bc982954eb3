#pragma once

#include "print_mapping.h"

class QPrinter;

// The printer's page as device units: printable area, its offsets from the paper's
// edges and the resolution, read from the printer's current page layout.
PrinterPageMetrics ReadPageMetrics(const QPrinter& printer);
