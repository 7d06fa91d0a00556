#pragma once
// The building blocks the main window's layout is made of, shared by its areas
// (MainWndLayout*.cpp). Every factory names the control (objectName and "id" property), places it
// and leaves it idle where the pages give it its behaviour. UI thread only.

#include <QRect>
#include <QString>
#include <Qt>

class QAbstractButton;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace ui {
class SProgress;
}

namespace k9::layout {

// The knobs' size and their arc and dot radii, as the knob skin is drawn for them.
constexpr int kKnobWidth = 82;
constexpr int kKnobHeight = 80;
constexpr int kKnobFgRadius = 32;
constexpr int kKnobDotRadius = 25;
constexpr int kKnobIncludedAngle = 70;
// The EQ band sliders.
constexpr int kEqSliderWidth = 17;
constexpr int kEqSliderHeight = 92;

// Translates a layout text (translator context "mainWindow").
QString T(const char* text);

// Names a control: objectName when `name` is not empty, the "id" property when `id` is not 0.
QWidget* Name(QWidget* w, const QString& name, int id);
template <class W>
W* Named(W* w, const QString& name, int id) {
    Name(w, name, id);
    return w;
}

// Controls whose behaviour comes with the pages start disabled, so nothing pretends to work.
void Idle(QWidget* w);

QLabel* Text(QWidget* parent, const QString& name, int id, const QString& text, const QRect& r,
             const char* role = "text", Qt::Alignment align = Qt::AlignCenter);
QPushButton* Button(QWidget* parent, const QString& name, int id, const QString& text, const QRect& r,
                    const char* role = "action");
// kind: "" (on/off button), "switch" or "box" (see the theme).
QAbstractButton* Check(QWidget* parent, const QString& name, int id, const QString& text, const QRect& r,
                       const char* kind = "");
// Effect, preset and key selectors: the page checks them, a click alone does not.
QAbstractButton* Radio(QWidget* parent, int id, const QString& text, const QRect& r, const char* role);
// A rotary knob of the main window's size with its top-left corner at `topLeft`.
QWidget* Knob(QWidget* parent, int id, int min, int max, const QPoint& topLeft);
QWidget* VSlider(QWidget* parent, const QString& name, int id, int min, int max, const QRect& r,
                 Qt::Orientation o = Qt::Vertical);
ui::SProgress* Progress(QWidget* parent, const QString& name, int id, int min, int max, const QRect& r);
// One of the two input level meters (microphone, accompaniment).
ui::SProgress* LevelMeter(QWidget* parent, int id, const QRect& r);
QWidget* Panel(QWidget* parent, const QString& name, const QRect& r);
QTabWidget* Tabs(QWidget* parent, const QString& name, int id, const QRect& r);
QWidget* Page(QTabWidget* tabs, const char* title);

// A knob with its value text in the open bottom of its ring and its caption below it.
struct KnobWidgets {
    QWidget* knob;
    QLabel* value;
    QLabel* caption;
    void Hide() const;
};
// The knob's box has its top-left corner at (x, y); the caption is centred under it.
KnobWidgets KnobCell(QWidget* parent, int knobId, int min, int max, const char* caption, int x, int y);
// The two ends of the knob's scale, beside the ends of its ring (knob box at x, y).
void ScaleEnds(QWidget* parent, const QString& low, const QString& high, int x, int y);

// The areas of the window.
void BuildParamArea(QWidget* root);

}  // namespace k9::layout
