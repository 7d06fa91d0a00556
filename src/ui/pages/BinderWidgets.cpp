/*
 * Type-dispatch helpers for the control binder. Each one uses qobject_cast to a Qt base class or
 * to a program class (SProgress, SSliderBar, SStateButton) and does nothing for widgets of other
 * types. Connect turns each supported widget's user signal into a BinderEvent passed to the sink.
 */
#include "ui/pages/BinderWidgets.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "ui/controls/SProgress.h"
#include "ui/controls/SSliderBar.h"
#include "ui/controls/SStateButton.h"

namespace k9::binder_widgets {

bool IsSlider(const QWidget* w) { return qobject_cast<const QAbstractSlider*>(w) != nullptr; }

void SetSliderRange(QWidget* w, int minimum, int maximum) {
    if (auto* s = qobject_cast<QAbstractSlider*>(w)) s->setRange(minimum, maximum);
}

void SetSliderPos(QWidget* w, int pos) {
    if (auto* s = qobject_cast<QAbstractSlider*>(w)) s->setValue(pos);
}

bool IsCombo(const QWidget* w) { return qobject_cast<const QComboBox*>(w) != nullptr; }

void FillCombo(QWidget* w, const QStringList& items) {
    auto* c = qobject_cast<QComboBox*>(w);
    if (!c) return;
    c->clear();
    c->addItems(items);
}

void SelectComboItem(QWidget* w, int index) {
    if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(index);
}

bool IsChecked(const QWidget* w) {
    auto* b = qobject_cast<const QAbstractButton*>(w);
    return b && b->isChecked();
}

void SetChecked(QWidget* w, bool checked) {
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (!b) return;
    // Qt ignores setChecked on a button that is not checkable, so the button is made checkable
    // first.
    if (!b->isCheckable()) b->setCheckable(true);
    b->setChecked(checked);
}

bool TogglesItself(const QWidget* w) {
    // For an SStateButton, autoCheck decides the answer whatever its checkable flag is.
    if (auto* s = qobject_cast<const ui::SStateButton*>(w)) return s->autoCheck() != 0;
    auto* b = qobject_cast<const QAbstractButton*>(w);
    return b && b->isCheckable();
}

// A null widget, or one without a text property, gives an empty string.
QString Text(const QWidget* w) { return w ? w->property("text").toString() : QString(); }

void SetText(QWidget* w, const QString& text) {
    // Value texts are labels and change at every step of a drag: no property lookup by name.
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);  // returns at once when the text is the same
        return;
    }
    // The property is set only if the class declares it; otherwise setProperty would add a dynamic
    // property.
    if (w && w->metaObject()->indexOfProperty("text") >= 0) w->setProperty("text", text);
}

void SetBarValue(QWidget* w, int value) {
    if (!w) return;
    // The level meters take a value at every level report: no property lookups by name for them.
    if (auto* bar = qobject_cast<ui::SProgress*>(w)) {
        // The upper bound is at least Min, which std::clamp requires: with Min 0 and Max -5, any
        // value becomes 0.
        bar->SetValue(std::clamp(value, bar->Min(), std::max(bar->Min(), bar->Max())));
        return;
    }
    // Controls with Qt-style minimum/maximum properties are told apart from those using min/max.
    const bool qtNames = w->metaObject()->indexOfProperty("maximum") >= 0;
    const QVariant lo = w->property(qtNames ? "minimum" : "min");
    const QVariant hi = w->property(qtNames ? "maximum" : "max");
    // The value is clamped only when both bounds can be read; otherwise it is passed through as
    // is.
    if (lo.isValid() && hi.isValid()) value = std::clamp(value, lo.toInt(), std::max(lo.toInt(), hi.toInt()));
    w->setProperty("value", value);
}

QList<QMetaObject::Connection> Connect(QWidget* w, std::function<void(const BinderEvent&)> sink) {
    QList<QMetaObject::Connection> list;
    if (!w) return list;
    // fire copies the widget pointer and the sink, so each connection carries its own copy.
    auto fire = [w, sink](BinderEvent::Type type, int value) { sink(BinderEvent{type, w, value}); };
    // SSliderBar is tested first, so a widget of that type is wired to EventSliderPos and never
    // reaches the QAbstractSlider branch.
    if (auto* bar = qobject_cast<ui::SSliderBar*>(w)) {
        // The program's sliders report only what the user did.
        list << QObject::connect(bar, &ui::SSliderBar::EventSliderPos,
                                 [fire](int pos) { fire(BinderEvent::Type::kSliderPos, pos); });
    } else if (auto* s = qobject_cast<QAbstractSlider*>(w)) {
        // Plain Qt sliders report every change; the binder ignores the ones it makes itself.
        list << QObject::connect(s, &QAbstractSlider::valueChanged,
                                 [fire](int pos) { fire(BinderEvent::Type::kSliderPos, pos); });
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // clicked reports user clicks and click(), but not setChecked calls.
        list << QObject::connect(b, &QAbstractButton::clicked,
                                 [fire] { fire(BinderEvent::Type::kCommand, 0); });
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // currentIndexChanged also fires for SelectComboItem and FillCombo; clearing a combo with
        // items reports -1.
        list << QObject::connect(c, &QComboBox::currentIndexChanged,
                                 [fire](int index) { fire(BinderEvent::Type::kComboSelChange, index); });
    }
    // Widgets of other types get an empty list and no connections.
    return list;
}

}  // namespace k9::binder_widgets
