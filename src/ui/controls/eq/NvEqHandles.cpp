/*
 * Drag and key handles for the NvEQ's bands. BandAt turns a press into the nearest band within
 * grab range, GainAtY turns pointer y into a clamped gain, and Step turns keys into gain steps.
 * Every change leaves only through GainRequested, and handle positions are read back from
 * NvEQ::BandPoint. m_drag and m_focus choose which handle is highlighted and labelled, and
 * m_valueTimer keeps the label visible after a key step. An event filter on the NvEQ keeps the
 * widget covering it.
 */
#include "ui/controls/eq/NvEqHandles.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/controls/eq/NvEQ.h"

namespace ui {

namespace {
constexpr int kValueShownMs = 1200;
const QColor kHandle(0x0e, 0xac, 0xac);
const QColor kHandleActive(0xff, 0xff, 0xff);
}  // namespace

// NoSystemBackground leaves the grid and curve beneath visible, and raise() puts the handles above
// siblings created earlier.
NvEqHandles::NvEqHandles(NvEQ* eq) : QWidget(eq), m_eq(eq) {
    setObjectName(QStringLiteral("eq_handles"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(eq->rect());
    eq->installEventFilter(this);
    m_valueTimer.setSingleShot(true);
    m_valueTimer.setInterval(kValueShownMs);
    // qOverload picks the no-argument update. When the single-shot timer ends, the repaint finds
    // ShowsValue false and drops the label.
    connect(&m_valueTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    raise();
}

bool NvEqHandles::eventFilter(QObject* watched, QEvent* event) {
    // Returning the base result lets the resize still reach the NvEQ itself.
    if (watched == m_eq && event->type() == QEvent::Resize) setGeometry(m_eq->rect());
    return QWidget::eventFilter(watched, event);
}

// m_eq is a QPointer, so once the NvEQ is destroyed the count is 0 and every band loop is skipped.
int NvEqHandles::BandCount() const { return m_eq ? m_eq->Model().BandCount() : 0; }

double NvEqHandles::Gain(int band) const { return m_eq->Model().BandSettings(band).gain; }

QPoint NvEqHandles::HandleCentre(int band) const {
    // An out-of-range band, or no NvEQ, gives QPoint() at (0, 0).
    return m_eq && band >= 0 && band < BandCount() ? m_eq->BandPoint(band) : QPoint();
}

void NvEqHandles::SetFocusedBand(int band) {
    // Out-of-range requests are ignored, so Left on band 0 stays put; the same band skips the
    // repaint.
    if (band < 0 || band >= BandCount() || band == m_focus) return;
    m_focus = band;
    update();
}

int NvEqHandles::BandAt(const QPoint& pos) const {
    int best = -1;
    // The search starts just past the grab circle: (6 + 4)² + 1 = 101, so only centres within 10
    // pixels can match. Because the test is strict, the nearest band wins and a tie goes to the
    // lower index.
    int bestDistance = (kRadius + kGrabSlack) * (kRadius + kGrabSlack) + 1;
    for (int k = 0; k < BandCount(); ++k) {
        const QPoint d = pos - HandleCentre(k);
        const int distance = d.x() * d.x() + d.y() * d.y();
        if (distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

double NvEqHandles::GainAtY(double y) const {
    const NvEQSettings& s = m_eq->Settings();
    const double perDb = m_eq->Layout().pixPerDb;
    if (perDb <= 0.0) return 0.0;
    // This inverts the band-point mapping, with dbMax at tdist. Example: tdist 10, pixPerDb 5,
    // dbMax 12, y 40 gives 12 - 30/5 = 6 dB, then it is clamped to dbMin..dbMax. A pixPerDb of
    // zero gives 0 dB instead of dividing.
    return std::clamp(s.dbMax - (y - s.tdist) / perDb, double(s.dbMin), double(s.dbMax));
}

void NvEqHandles::mousePressEvent(QMouseEvent* event) {
    // A press with another button, or one away from every handle, is ignored so that it passes on
    // to the NvEQ beneath.
    const int band = event->button() == Qt::LeftButton && m_eq ? BandAt(event->position().toPoint()) : -1;
    if (band < 0) {
        event->ignore();
        return;
    }
    m_drag = band;
    m_focus = band;
    // The offset between pointer and centre is kept so the handle does not jump to the pointer;
    // moves subtract it.
    m_grabDy = event->position().y() - HandleCentre(band).y();
    setCursor(Qt::SizeVerCursor);
    Q_EMIT DragStarted(band);
    update();
}

void NvEqHandles::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag < 0 || !m_eq) return;
    const double gain = GainAtY(event->position().y() - m_grabDy);
    // Nothing changes here: the handle moves when the owner updates the model and BandPoint
    // follows. No signal is sent while the gain stays the same.
    if (gain != Gain(m_drag)) Q_EMIT GainRequested(m_drag, gain);
    update();
}

void NvEqHandles::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button leaves the drag running.
    if (event->button() == Qt::LeftButton) EndDrag();
}

void NvEqHandles::EndDrag() {
    if (m_drag < 0) return;
    // m_drag is cleared before DragFinished, so slots already see DraggedBand() as -1.
    const int band = m_drag;
    m_drag = -1;
    unsetCursor();
    Q_EMIT DragFinished(band);
    update();
}

void NvEqHandles::Step(double db) {
    if (!m_eq || m_focus >= BandCount()) return;
    const NvEQSettings& s = m_eq->Settings();
    // At a limit the clamped gain equals the current one and no request is sent. The timer
    // restarts on every step, so the label stays up for 1200 ms after the last key.
    const double gain = std::clamp(Gain(m_focus) + db, double(s.dbMin), double(s.dbMax));
    if (gain != Gain(m_focus)) Q_EMIT GainRequested(m_focus, gain);
    m_valueTimer.start();
    update();
}

void NvEqHandles::keyPressEvent(QKeyEvent* event) {
    const bool fine = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
        case Qt::Key_Left:
            SetFocusedBand(m_focus - 1);
            break;
        case Qt::Key_Right:
            SetFocusedBand(m_focus + 1);
            break;
        case Qt::Key_Up:
            Step(fine ? kFineStepDb : kStepDb);
            break;
        case Qt::Key_Down:
            Step(-(fine ? kFineStepDb : kStepDb));
            break;
        case Qt::Key_PageUp:
            Step(kPageStepDb);
            break;
        case Qt::Key_PageDown:
            Step(-kPageStepDb);
            break;
        default:
            // Unhandled keys go to the base class, and the return skips accept(), so they can
            // propagate.
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void NvEqHandles::paintEvent(QPaintEvent*) {
    if (!m_eq || m_eq->Layout().IsEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The dragged band's label takes precedence over the focused band's.
    const int shown = ShowsValue() ? (m_drag >= 0 ? m_drag : m_focus) : -1;
    for (int k = 0; k < BandCount(); ++k) {
        const QPointF c = HandleCentre(k);
        const bool active = k == m_drag || (hasFocus() && k == m_focus);
        p.setPen(QPen(active ? kHandleActive : kHandle, 1.5));
        p.setBrush(QColor(kHandle.red(), kHandle.green(), kHandle.blue(), active ? 200 : 110));
        p.drawEllipse(c, kRadius, kRadius);
    }
    if (shown < 0) return;
    const QString text = QString::asprintf("%+.1f dB", Gain(shown));
    const QFontMetrics fm(font());
    QRect box(0, 0, fm.horizontalAdvance(text) + 8, fm.height() + 2);
    const QPoint c = HandleCentre(shown);
    // The box is centred over the handle, 4 pixels above its edge; %+ in the text always shows the
    // sign.
    box.moveCenter(QPoint(c.x(), c.y() - kRadius - 4 - box.height() / 2));
    // Kept inside the editor: the label of a handle near an edge moves in rather than being cut.
    box.moveLeft(std::clamp(box.left(), 0, std::max(0, width() - box.width())));
    // When the box would be cut at the top, it flips below the handle instead.
    if (box.top() < 0) box.moveTop(c.y() + kRadius + 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x11, 0x14, 220));
    p.drawRoundedRect(box, 3, 3);
    p.setPen(kHandleActive);
    p.drawText(box, Qt::AlignCenter, text);
}

}  // namespace ui
