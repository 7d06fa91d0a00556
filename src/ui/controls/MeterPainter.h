#pragma once
// Drawing of the progress bars and level meters: the geometry of the filled and unlit parts and the
// skin layers. Pure drawing over a QPainter and a rectangle, so tests can render into a QImage.
// Divisions truncate toward zero with 64-bit intermediates, as the toolkit's progress bar does.
//
// Skin names are looked up in the meter artwork first (":/skins/meter/<name>.svg|.png"), then as
// any other skin (ui::Skin::Find: ":/skins/<name>", resource or file paths). An empty name draws
// nothing.

#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace ui {

class MeterPainter {
  public:
    // The filled part of a plain progress bar: vertical bars fill from the bottom up, horizontal ones
    // from the left. Empty when value ≤ min or the range is empty.
    static QRect FilledRect(const QRect& rect, int min, int max, int value, bool vertical);

    // The part beyond the level, covered by the middle layer of a layered meter: from the top down
    // (vertical) or from the right edge leftwards (horizontal). Empty when the range is empty.
    static QRect BeyondLevelRect(const QRect& rect, int min, int max, int value, bool vertical);

    // Plain progress bar: background skin over `rect`, position skin over the filled part, and with
    // showPercent the percentage centred in `textColor`.
    struct Progress {
        int min = 0;
        int max = 100;
        int value = 0;
        bool vertical = false;
        bool showPercent = false;
        QString bkgndSkin;
        QString posSkin;
    };
    static void PaintProgress(QPainter& painter, const QRect& rect, const Progress& progress);

    // Layered meter: bottom skin over `rect`, middle skin over the part beyond `value`, top skin over
    // `rect`. A layer without a skin is skipped.
    struct Layers {
        QString bottom;
        QString mid;
        QString top;
    };
    static void PaintLayers(QPainter& painter, const QRect& rect, int min, int max, int value, bool vertical,
                            const Layers& layers);

    // Whether a layered meter of `size` drawn at the whole-number device pixel ratio `scale` leaves
    // no pixel uncovered or see-through: true when the bottom and top layers together are opaque
    // everywhere (the middle layer only ever lands on them). Such a meter needs nothing painted
    // beneath it. Worked out once per layers, size and scale; false for a fractional scale, where
    // edges may fall between device pixels.
    static bool LayersAreOpaque(const QSize& size, qreal scale, const Layers& layers);

    // Draws a skin stretched over `rect`; false (nothing drawn) for an empty or unknown name.
    static bool DrawSkin(QPainter& painter, const QRectF& rect, const QString& name);

  private:
    // PaintLayers from the layers finished beforehand, where that gives the same pixels; false
    // (nothing drawn) where it does not.
    static bool PaintFromPictures(QPainter& painter, const QRect& rect, const QRect& beyond, bool vertical,
                                  const Layers& layers);
};

}  // namespace ui
