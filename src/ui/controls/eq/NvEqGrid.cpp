#include "ui/controls/eq/NvEqGrid.h"

#include <QPainter>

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

void NvEqGrid::paintEvent(QPaintEvent*) {
    const NvEQ* eq = Owner();
    if (!eq) return;
    QPainter painter(this);
    NvEqGridPainter::Paint(painter, rect(), eq->Settings(), eq->Layout(),
                           palette().color(QPalette::WindowText), font());
}

}  // namespace ui
