// SPDX-License-Identifier: MIT
#pragma once

#include "core/profile_store.h"

namespace voltrace {

// Continues the measured data of one curve past their end with a straight line.
void ExtrapolateForward(CProfileStore& store, int curve);
// Continues them before their beginning, then aligns the curve in time (ProjectDown).
void ExtrapolateBackward(CProfileStore& store, int curve);
// Moves the curve along its time axis so that the backward line reaches 0 at sample 0.
// found: the backward pass found a window; slope: the slope of the last window it found.
void ProjectDown(CProfileStore& store, int curve, bool found, double slope);

}  // namespace voltrace
