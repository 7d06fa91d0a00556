#pragma once
// KnobPainter: draws a rotary knob from plain values, apart from the widget's state, so a knob can be
// rendered into a QImage (tests, gallery thumbnails) exactly as on screen.
//
// Angles are in degrees, 0° pointing right and growing clockwise (screen y grows downward).

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "ui/controls/Skin.h"

class QPainter;

namespace ui {

struct KnobLook {
    QRect client;               // the whole control
    QPoint centre;              // centre of the arc, the dot circle and the pointer's rotation
    double includedAngle = 30;  // gap at the bottom of the scale
    double startAngle = 105;    // 90 + includedAngle / 2: lower left end of the gap
    double sweep = 0;           // degrees of the value arc, limited to [0, 360 − includedAngle]
    QColor colorCircle{0, 246, 255, 255};
    int fgRadius = 0;
    bool paintArc = true;
    const Skin* background = nullptr;  // drawn over the arc across the whole control
    SkinState state = SkinState::Normal;
    const Skin* dot = nullptr;  // drawn centred on dotPos at its own size
    QPoint dotPos;
    const Skin* pointer = nullptr;  // rotated with the value
    QSize pointerSize{0, 0};        // used instead of the image size when both are above 0
    QPoint pointerOffset;
};

class KnobPainter {
  public:
    // Draws, in this order: the value arc (a pie of fgRadius in colorCircle, outlined when the sweep
    // is above 0), the background skin, the dot skin and the rotated pointer.
    static void Paint(QPainter& painter, const KnobLook& look);
};

}  // namespace ui
