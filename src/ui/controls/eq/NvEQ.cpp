/*
 * Connects the band model to the widget's children. Property setters and resizes rebuild the
 * layout, and that in turn places the handles and repaints the grid and the curve. Band changes go
 * through the model first, and then the handles are placed and the curve is repainted. A handle
 * drag reaches OnThumbMoving, which turns the handle's proposed centre back into a gain and a
 * frequency using the inverse of BandPoint's mapping. Children are looked up by type or id on each
 * use; only the list of handles already collected is kept.
 */
#include "ui/controls/eq/NvEQ.h"

#include <QEvent>
#include <bitset>
#include <cmath>

#include "core/base/Log.h"
#include "ui/controls/ControlUtil.h"
#include "ui/controls/SMoveThumb.h"
#include "ui/controls/eq/EqMath.h"
#include "ui/controls/eq/NvEqCurve.h"
#include "ui/controls/eq/NvEqGrid.h"

namespace ui {

namespace {

// Pixel positions come from reals that can be huge or undefined for odd band settings (a frequency
// of 0 has no place on a log axis); keep them in a range int conversion is defined for.
int TruncToPixel(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::trunc(std::fmax(-1.0e6, std::fmin(1.0e6, value))));
}

double Limit(double value, double low, double high) { return std::fmax(low, std::fmin(high, value)); }

}  // namespace

// m_table is built from m_settings.zeroXFreq, and m_model is built from m_table. This depends on
// the member order in the header: settings, layout, table, model.
NvEQ::NvEQ(QWidget* parent)
    : QWidget(parent),
      m_table(EqMath::BuildFrequencyTable(m_settings.zeroXFreq)),
      m_model(std::make_unique<EqBandModel>(m_table)) {
    setAttribute(Qt::WA_StyledBackground);
}

NvEQ::~NvEQ() = default;

bool NvEQ::AddBand(int type, double frequency, double gain, double q) {
    return m_model->AddBand(type, frequency, gain, q);
}

bool NvEQ::SetBandValue(int index, double value, EqBandField what) {
    const bool changed = m_model->SetBandValue(index, value, what);
    PlaceThumbs();
    RedrawCurve();
    return changed;
}

void NvEQ::RecalcAll() {
    AdoptChildren();
    m_model->RecalcAll();
    // The loop stops at the first id with no handle. Handles past such a gap keep the hidden state
    // that AdoptChildren gave them.
    for (int id = 0; id <= kMaxThumbId; ++id) {
        SMoveThumb* thumb = Thumb(id);
        if (!thumb) break;
        thumb->setVisible(id < m_model->BandCount());
    }
    PlaceThumbs();
    RedrawCurve();
}

QPoint NvEQ::BandPoint(int index) const {
    if (index < 0 || index >= m_model->BandCount() || m_layout.IsEmpty()) return {};
    const EqBand& band = m_model->BandSettings(index);
    // Example: with zeroXFreq 10 and pixPerDecade 100, a band at 1000 Hz gives (3 − 1)·100 + 0.5 =
    // 200.5, which truncates to 200. Adding 0.5 makes truncation round non-negative values to the
    // nearest pixel.
    const double x = (std::log10(band.frequency) - std::log10(static_cast<double>(m_settings.zeroXFreq))) *
                         m_layout.pixPerDecade +
                     0.5;
    // Example: with dbMax 12 and pixPerDb 5, a gain of 0 dB gives 60.5, which becomes 60 pixels
    // below the top margin.
    const double y = (m_settings.dbMax - band.gain) * m_layout.pixPerDb + 0.5;
    return QPoint(m_settings.ldist + TruncToPixel(x), m_settings.tdist + TruncToPixel(y));
}

void NvEQ::PlaceThumbs() {
    if (m_layout.IsEmpty()) return;
    // One pass over the children; like Thumb(id), the first handle with an id is the band's handle.
    std::bitset<kMaxThumbId + 1> placed;
    const auto thumbs = findChildren<SMoveThumb*>(Qt::FindDirectChildrenOnly);
    for (SMoveThumb* thumb : thumbs) {
        const int id = ui::ControlId(thumb, 0);
        // Handles whose id has no band are not moved.
        if (id < 0 || id > kMaxThumbId || id >= m_model->BandCount() || placed.test(id)) continue;
        placed.set(id);
        const QPoint centre = BandPoint(id);
        thumb->MoveAndStoreFloat(QPoint(centre.x() - thumb->width() / 2, centre.y() - thumb->height() / 2));
    }
}

void NvEQ::AdoptChildren() {
    const auto thumbs = findChildren<SMoveThumb*>(Qt::FindDirectChildrenOnly);
    for (SMoveThumb* thumb : thumbs) {
        // m_adopted holds QPointers, so a deleted handle turns into null and is dropped by
        // removeAll below. Without that, the list would keep dead entries.
        if (m_adopted.contains(thumb)) continue;
        m_adopted.append(thumb);
        connect(thumb, &SMoveThumb::EventThumbMoving, this, &NvEQ::OnThumbMoving);
        thumb->hide();
        thumb->raise();  // above the grid and the curve, whatever the declaration order
    }
    m_adopted.removeAll(nullptr);
}

NvEqCurve* NvEQ::Curve() const { return findChild<NvEqCurve*>(QString(), Qt::FindDirectChildrenOnly); }

NvEqGrid* NvEQ::Grid() const { return findChild<NvEqGrid*>(QString(), Qt::FindDirectChildrenOnly); }

SMoveThumb* NvEQ::Thumb(int id) const {
    const auto thumbs = findChildren<SMoveThumb*>(Qt::FindDirectChildrenOnly);
    for (SMoveThumb* thumb : thumbs) {
        if (ui::ControlId(thumb, 0) == id) return thumb;
    }
    return nullptr;
}

void NvEQ::SetZeroXFreq(int value) {
    const int clamped = EqMath::ClampZeroXFreq(value);
    if (clamped != value) K9_TRACE("zeroXFreq %d limited to %d", value, clamped);
    // The return comes after clamping. A value that clamps to the current zeroXFreq therefore
    // rebuilds nothing.
    if (clamped == m_settings.zeroXFreq) return;
    m_settings.zeroXFreq = clamped;
    m_table = EqMath::BuildFrequencyTable(clamped);  // same object: the model's reference stays valid
    // Only the responses change because the bands' coefficients do not depend on the table.
    // Relayout is still needed because pixPerDecade depends on zeroXFreq.
    m_model->RecalcResponses();
    Relayout();
}

void NvEQ::SetSetting(int& field, int value) {
    if (field == value) return;
    field = value;
    Relayout();
}

bool NvEQ::event(QEvent* event) {
    // Polish reaches the NvEQ before any child is shown, so handles never flash up.
    if (event->type() == QEvent::Polish) AdoptChildren();
    return QWidget::event(event);
}

void NvEQ::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void NvEQ::Relayout() {
    m_layout = NvEQLayout::Compute(rect(), m_settings);
    for (QWidget* child : {static_cast<QWidget*>(Grid()), static_cast<QWidget*>(Curve())}) {
        if (child) child->setGeometry(rect());
    }
    PlaceThumbs();
    if (NvEqGrid* grid = Grid()) grid->update();
    RedrawCurve();
}

void NvEQ::RedrawCurve() {
    if (NvEqCurve* curve = Curve()) curve->update();
}

void NvEQ::OnThumbMoving(int id, int proposedLeft, int proposedTop, int, int) {
    const auto* thumb = qobject_cast<SMoveThumb*>(sender());
    // An empty layout means pixPerDecade or pixPerDb may be zero, and both are divisors below.
    if (!thumb || id < 0 || id > kMaxThumbId || m_layout.IsEmpty()) return;
    // The handle itself is not moved here. PlaceThumbs below centres it on the band point derived
    // from the limited values, so a drag past a limit leaves the handle at that limit.
    const int px = proposedLeft + thumb->width() / 2;
    const int py = proposedTop + thumb->height() / 2;
    // This inverts BandPoint. Example: with zeroXFreq 10 and pixPerDecade 100, px = ldist + 200
    // gives 10^(2 + 1) = 1000 Hz.
    const double frequency = Limit(std::pow(10.0, (px - m_settings.ldist) / m_layout.pixPerDecade +
                                                      std::log10(static_cast<double>(m_settings.zeroXFreq))),
                                   m_settings.minFreq, m_settings.maxFreq);
    // Example: with dbMax 12 and pixPerDb 5, py = tdist + 60 gives 12 − 12 = 0 dB.
    const double gain = Limit(m_settings.dbMax - (py - m_settings.tdist) / m_layout.pixPerDb,
                              m_settings.dbMin, m_settings.dbMax);
    m_model->SetBandValue(id, gain, EqBandField::Gain);
    m_model->SetBandValue(id, frequency, EqBandField::Frequency);
    // The signal is sent whatever the two SetBandValue calls returned.
    Q_EMIT EventEqValueChanged(id, kChangedGainAndFrequency, gain, frequency);
    PlaceThumbs();
    RedrawCurve();
}

}  // namespace ui
