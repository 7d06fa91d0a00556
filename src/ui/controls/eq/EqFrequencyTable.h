#pragma once
// The curve's sample points (kept in core with the filter mathematics).

#include "core/eq/EqFrequencyTable.h"

namespace ui {
using k9::EqFrequencyTable;
}  // namespace ui
