#pragma once
// Helpers every page and control uses to find controls and ask what they are.
//
// A control carries its name as objectName() and its numeric id as the dynamic property "id"
// (set by the .ui file or by SetControlId). A control class lists the toolkit class names it answers
// to in a class-info entry named kControlClassInfo, comma separated and lower case, e.g.
//     Q_CLASSINFO("ControlClass", "nvrotaryknob,sliderbar,progress")
// Entries of base classes count too, so a subclass only lists its own new names.
// UI-thread only, like the widgets they look at.

class QObject;
class QWidget;

namespace ui {

// Name of the class-info entry holding the toolkit class names of a control.
inline constexpr const char* kControlClassInfo = "ControlClass";
// Name of the dynamic property holding a control's numeric id.
inline constexpr const char* kControlIdProperty = "id";

// The first widget in `root`'s subtree (root included, breadth first) whose "id" property equals
// `id`; nullptr when none has it or root is null.
QWidget* FindById(QWidget* root, int id);

// True when `object` inherits the Qt class `className` (QObject::inherits) or answers to the
// toolkit class name `className` (case-insensitive) through a kControlClassInfo entry of its class
// or of any base class. False for a null object or name.
bool IsClass(const QObject* object, const char* className);

// The "id" property of `object`; `fallback` when it has none or it is not an integer.
int ControlId(const QObject* object, int fallback = 0);

// Sets the "id" property.
void SetControlId(QObject* object, int id);

}  // namespace ui
