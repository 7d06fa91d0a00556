#include "ui/controls/NvProgressEX.h"

#include <QPainter>

namespace ui {

NvProgressEX::NvProgressEX(QWidget* parent) : SProgress(parent) {
    // The layers replace the plain bar's skins.
    SetBkgndSkin(QString());
    SetPosSkin(QString());
}

void NvProgressEX::SetSkinPosBottom(const QString& skin) {
    if (skin == m_layers.bottom) return;
    m_layers.bottom = skin;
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
    update();
}

int NvProgressEX::Step() const {
    return static_cast<int>(static_cast<long long>(m_declineSpeed) * Max() / 100);
}

int NvProgressEX::FallOff(int value, int displayed, int step, bool fallFromZero) {
    if (step <= 0) return value;
    if (value == 0 && !fallFromZero) return value;
    if (static_cast<long long>(value) + step < displayed) return displayed - step;
    return value;
}

void NvProgressEX::Paint(QPainter& painter) {
    SetValueWhilePainting(FallOff(Value(), m_displayed, Step(), FallsFromZero()));
    m_displayed = Value();
    MeterPainter::PaintLayers(painter, rect(), Min(), Max(), m_displayed, IsVertical(), m_layers);
}

}  // namespace ui
