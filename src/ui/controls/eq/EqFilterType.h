#pragma once
// The filter kinds of an equaliser band (kept in core with the filter mathematics).

#include "core/eq/EqFilterType.h"

namespace ui {
using k9::EqFilterType;
using k9::kEqFilterTypeMax;
}  // namespace ui
