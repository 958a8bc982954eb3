// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace voltrace {

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that the process was
// started without, so that no file, socket or pipe opened later takes its number and
// receives what is meant for the output. Returns whether descriptor 1, the output, was
// missing. Call it first, before anything opens a file.
bool FillMissingStandardStreams();

// Tells on stderr, in one line, that what (a file name, or "the output") could not be
// written and why; returns the exit code of such a failure, 1.
int ReportWriteFailure(const std::string& what, int error);

// Writes text to stdout and flushes it. Returns 0, or reports the failure and returns 1.
int WriteOutput(const std::string& text);

}  // namespace voltrace
