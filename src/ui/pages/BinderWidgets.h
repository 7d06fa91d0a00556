#pragma once
// What the control binder does to and hears from the widgets it binds, kept apart from its logic so
// the binder works on the program's own controls (NvRotaryKnob, NvSlider, NvCheckButton,
// NvRadioButton …) and on the plain Qt widgets they derive from alike. UI thread only.

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "ui/pages/BinderEvent.h"

class QWidget;

namespace k9::binder_widgets {

// A slider bar: the program's "sliderbar" family or any QAbstractSlider (knob, slider, dial).
bool IsSlider(const QWidget* w);
void SetSliderRange(QWidget* w, int minimum, int maximum);
void SetSliderPos(QWidget* w, int pos);

// A combo box (QComboBox).
bool IsCombo(const QWidget* w);
void FillCombo(QWidget* w, const QStringList& items);
void SelectComboItem(QWidget* w, int index);

// Check state of a button; SetChecked makes the button checkable first.
bool IsChecked(const QWidget* w);
void SetChecked(QWidget* w, bool checked);
// True when a click already changed the button's check state before it was reported (Qt's own
// check boxes and radio buttons, and the program's state buttons with "autoCheck" on); false for a
// state button whose owner sets the state.
bool TogglesItself(const QWidget* w);

// The "text" of a label, button or line edit; other widgets have none.
QString Text(const QWidget* w);
void SetText(QWidget* w, const QString& text);

// The value of a progress bar or level meter ("value" with "minimum"/"maximum" or "min"/"max"),
// clamped to its range (Qt's progress bar ignores values outside it).
void SetBarValue(QWidget* w, int value);

// Connects the signals of `w` that carry user actions (slider position, click, combo selection) to
// `sink`. The returned connections must be disconnected before `sink` goes away.
QList<QMetaObject::Connection> Connect(QWidget* w, std::function<void(const BinderEvent&)> sink);

}  // namespace k9::binder_widgets
