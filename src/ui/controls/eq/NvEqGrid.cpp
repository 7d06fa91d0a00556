#include "ui/controls/eq/NvEqGrid.h"

#include <QDataStream>
#include <QIODevice>
#include <QPainter>
#include <cmath>

#include "ui/controls/eq/NvEQ.h"
#include "ui/controls/eq/NvEqGridPainter.h"

namespace ui {

NvEqGrid::NvEqGrid(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The dB labels must fit the left margin (36 pixels by default) and the frequency labels the
    // spacing of the decades; a style sheet font still wins.
    QFont small = font();
    small.setPixelSize(kLabelPixelSize);
    setFont(small);
}

NvEQ* NvEqGrid::Owner() const { return qobject_cast<NvEQ*>(parentWidget()); }

namespace {

// Everything the scale's pixels depend on.
QByteArray CacheKey(const QSize& size, qreal dpr, const NvEQSettings& s, const NvEQLayout& l,
                    const QColor& color, const QFont& font) {
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << size << dpr << s.ldist << s.tdist << s.rdist << s.bdist << s.dbMax << s.dbMin << s.nKedu
        << s.dbKeduVal << s.zeroXFreq << l.client << l.rowHeight << l.effBottom << l.plotWidth << l.plotHeight
        << l.pixPerDecade << l.pixPerPoint << l.pixPerDb << color << font.toString();
    return key;
}

bool IsWhole(qreal v) { return std::abs(v - std::round(v)) < 1e-6; }

}  // namespace

void NvEqGrid::paintEvent(QPaintEvent*) {
    const NvEQ* eq = Owner();
    if (!eq) return;
    QPainter painter(this);
    const QColor color = palette().color(QPalette::WindowText);
    const QTransform t = painter.deviceTransform();
    const qreal dpr = t.m11();
    // The copy is exact only where the image's pixels land on device pixels one to one.
    if (t.type() > QTransform::TxScale || dpr <= 0 || !qFuzzyCompare(t.m11(), t.m22()) || !IsWhole(t.dx()) ||
        !IsWhole(t.dy())) {
        NvEqGridPainter::Paint(painter, rect(), eq->Settings(), eq->Layout(), color, font());
        return;
    }
    const QByteArray key = CacheKey(size(), dpr, eq->Settings(), eq->Layout(), color, font());
    if (key != m_cacheKey || m_cache.isNull()) {
        m_cache = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(Qt::transparent);
        QPainter p(&m_cache);
        NvEqGridPainter::Paint(p, rect(), eq->Settings(), eq->Layout(), color, font());
        m_cacheKey = key;
    }
    painter.drawImage(QPoint(0, 0), m_cache);
}

}  // namespace ui
