#pragma once
// The equaliser's filter mathematics live in core (the EQ import fits onto the same responses the
// editor draws); the editor reaches them under its own namespace.

#include "core/eq/EqMath.h"
#include "ui/controls/eq/EqBand.h"
#include "ui/controls/eq/EqFrequencyTable.h"

namespace ui {
namespace EqMath = k9::EqMath;
}  // namespace ui
