#pragma once
// One band of the equaliser (kept in core with the filter mathematics).

#include "core/eq/EqBand.h"

namespace ui {
using k9::EqBand;
}  // namespace ui
