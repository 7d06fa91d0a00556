/*
 * Implements the three-layer meter: the skin setters store a layer and repaint, and Paint applies
 * the fall-off to the control's value before drawing the layers at that level. Whether the meter
 * may paint without its background is re-evaluated by UpdateOpaque after a bottom or top layer
 * change, on resize and when the pixel ratio changes.
 */
#include "ui/controls/NvProgressEX.h"

#include <QPainter>
#include <QResizeEvent>

namespace ui {

NvProgressEX::NvProgressEX(QWidget* parent) : SProgress(parent) {
    // The layers replace the plain bar's skins.
    SetBkgndSkin(QString());
    SetPosSkin(QString());
}

void NvProgressEX::SetSkinPosBottom(const QString& skin) {
    if (skin == m_layers.bottom) return;
    m_layers.bottom = skin;
    UpdateOpaque();
    update();
}

void NvProgressEX::SetSkinPosMid(const QString& skin) {
    if (skin == m_layers.mid) return;
    m_layers.mid = skin;
    update();
}

void NvProgressEX::SetSkinPosTop(const QString& skin) {
    if (skin == m_layers.top) return;
    m_layers.top = skin;
    UpdateOpaque();
    update();
}

int NvProgressEX::Step() const {
    // Widened to long long so speed times max cannot overflow; speed 4 and max 1000 give 40.
    return static_cast<int>(static_cast<long long>(m_declineSpeed) * Max() / 100);
}

// A rise shows at once; a fall shows at most step below what was drawn. Value 100, displayed 500,
// step 40 gives 460; value 480 gives 480, since 520 is not below 500.
int NvProgressEX::FallOff(int value, int displayed, int step, bool fallFromZero) {
    if (step <= 0) return value;
    if (value == 0 && !fallFromZero) return value;
    // Widened so a value near INT_MAX plus step cannot overflow.
    if (static_cast<long long>(value) + step < displayed) return displayed - step;
    return value;
}

void NvProgressEX::resizeEvent(QResizeEvent* event) {
    SProgress::resizeEvent(event);
    UpdateOpaque();
}

void NvProgressEX::UpdateOpaque() {
    m_opaqueScale = devicePixelRatioF();
    setAttribute(Qt::WA_OpaquePaintEvent, MeterPainter::LayersAreOpaque(size(), m_opaqueScale, m_layers));
}

void NvProgressEX::Paint(QPainter& painter) {
    if (devicePixelRatioF() != m_opaqueScale) {
        // Moved to a screen of another pixel ratio: this paint may have had nothing beneath it.
        const bool wasOpaque = testAttribute(Qt::WA_OpaquePaintEvent);
        UpdateOpaque();
        // This paint ran as opaque with nothing painted beneath it; a second paint is queued now
        // that the background will be drawn.
        if (wasOpaque && !testAttribute(Qt::WA_OpaquePaintEvent)) update();
    }
    SetValueWhilePainting(FallOff(Value(), m_displayed, Step(), FallsFromZero()));
    // Remembered so the next repaint steps down from the level actually drawn.
    m_displayed = Value();
    MeterPainter::PaintLayers(painter, rect(), Min(), Max(), m_displayed, IsVertical(), m_layers);
}

}  // namespace ui
