#pragma once
// CParamControlBinder: ties the controls of the effects page (knobs, sliders, switches, radio
// buttons, value texts) to the workspace's parameters.
//
// A binding (ParamBinding) says which control shows which parameter, with the parameter's range,
// conversion and option labels, an optional partner (a text that always shows the number of a knob
// or slider, and the knob of such a text) and an optional extra switch that a knob turns off when
// the user moves it (the microphone volume knob and the mute switch). User actions on a bound
// control reach HandleEvent, which calls the workspace's OnControlChanged(parameter, raw) and nothing
// else; when the workspace names changed parameters in its change notice, the page hands the ids to
// ShowParams, which pulls their values and writes them into the controls.
//
// TWorkSpace needs `void OnControlChanged(int paramId, int raw)` and `int Value(int paramId)`. The
// binder is a template over it so that it can be exercised against a small fake. Neither the workspace, the
// root window nor the parameter definitions are owned; the definitions must outlive the binder.
//
// UI thread only. The binder connects to the signals of the controls it binds and drops those
// connections when it is destroyed, so it may die before or after its controls.

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "core/base/Log.h"
#include "core/model/ParamConvert.h"
#include "core/model/ParamTable.h"
#include "ui/controls/ControlUtil.h"
#include "ui/pages/BinderEvent.h"
#include "ui/pages/BinderWidgets.h"
#include "ui/pages/ParamBinding.h"

namespace k9 {

// Option index carried by a radio button's id: (id ÷ 1000) mod 100.
inline int RadioOptionOf(int controlId) { return (controlId / 1000) % 100; }
// Id of the radio button of option k in the group of `controlId`.
inline int RadioIdForOption(int controlId, int option) {
    return (controlId / 100000) * 100000 + option * 1000 + controlId % 100;
}

template <class TWorkSpace>
class CParamControlBinder {
  public:
    CParamControlBinder() = default;
    virtual ~CParamControlBinder() { DisconnectAll(); }
    CParamControlBinder(const CParamControlBinder&) = delete;
    CParamControlBinder& operator=(const CParamControlBinder&) = delete;

    // Set-up, in any order before Bind: the workspace told of user changes (may stay null), the
    // window searched for controls at any depth, the parameter definitions.
    void SetWorkSpace(TWorkSpace* workSpace) { m_workSpace = workSpace; }
    TWorkSpace* WorkSpace() const { return m_workSpace; }
    void SetRoot(QWidget* root) { m_root = root; }
    void SetParamDefs(std::span<const ParamDef> defs) { m_defs = defs; }

    // Builds the binding of `controlId` from the definition of `paramId`, shown as `kind`,
    // replacing an earlier binding of that control, sets the control up (InitControl) and makes it
    // the parameter's control. False, with a log line, when the parameter has no definition.
    bool Bind(int paramId, ControlKind kind, int controlId, int partnerId = 0, int extraId = 0);
    // The same with the kind as the layouts number it; −1: the parameter's default kind.
    bool Bind(int paramId, int kind, int controlId, int partnerId = 0, int extraId = 0) {
        return Bind(paramId, kind < 0 ? DefaultControlKind(paramId) : ControlKind(kind), controlId, partnerId,
                    extraId);
    }

    // Finds the control of the binding in the root window, connects to it and shows the binding's
    // initial value. Events the control raises meanwhile are ignored. Nothing when it is missing.
    void InitControl(ParamBinding& binding);

    // Writes a raw value from the workspace into the control and its partner. A control id
    // without a binding shows nothing.
    void UpdateControl(int controlId, int raw);

    // Shows the workspace's current value of each parameter on the control bound to it (the last
    // binding made for it) and that control's partner. Parameters without a control are skipped.
    template <class Ids>
    void ShowParams(const Ids& paramIds) {
        if (!m_workSpace) return;
        for (int id : paramIds) {
            if (const int control = ControlOfParam(id)) UpdateControl(control, m_workSpace->Value(id));
        }
    }

    // A user action on a bound control: true when it was taken as a change of the parameter.
    virtual bool HandleEvent(const BinderEvent& event);

    // The raw value of the display value x (truncated, clamped) and its text in the binding's
    // format ("无效的参数转换符" for a format without a "d" or "f" conversion).
    std::pair<int, QString> FormatValue(const ParamBinding& binding, double x) const {
        if (!binding.def) return binding.Convert(x);
        // A drag shows each new value on the control and its text: formatted once, for both.
        const int raw = RawFromDisplay(*binding.def, x);
        if (m_lastText.def != binding.def || m_lastText.raw != raw)
            m_lastText = {binding.def, raw, FormatDisplay(*binding.def, raw)};
        return {raw, m_lastText.text};
    }

    // Shows raw/text on the binding's control by its kind (nothing when it has no control).
    void SetControl(const ParamBinding& binding, int raw, const QString& text);

    // The control id of the last binding made for the parameter; 0 when none.
    int ControlOfParam(int paramId) const {
        auto it = m_paramControl.find(paramId);
        return it == m_paramControl.end() ? 0 : it->second;
    }
    // Every control bound to the parameter, in ascending id order.
    std::vector<int> ControlsOfParam(int paramId) const;
    // The binding of a control id, or null.
    const ParamBinding* Binding(int controlId) const {
        auto it = m_bindings.find(controlId);
        return it == m_bindings.end() ? nullptr : &it->second;
    }
    size_t BindingCount() const { return m_bindings.size(); }

  private:
    struct Hook {
        QPointer<QWidget> widget;
        QList<QMetaObject::Connection> connections;
    };
    // RAII for the updating flag: events caused by the binder's own writes are not user changes.
    class Updating {
      public:
        explicit Updating(int& flag) : m_flag(flag), m_old(flag) { m_flag = 1; }
        ~Updating() { m_flag = m_old; }
        Updating(const Updating&) = delete;
        Updating& operator=(const Updating&) = delete;

      private:
        int& m_flag;
        int m_old;
    };

    const ParamDef* Def(int paramId) const {
        for (const ParamDef& def : m_defs) {
            if (int(def.id) == paramId) return &def;
        }
        return nullptr;
    }
    ParamBinding* MutableBinding(int controlId) {
        auto it = m_bindings.find(controlId);
        return it == m_bindings.end() ? nullptr : &it->second;
    }
    // HandleEvent for a control whose id is known (the hooks know it; no lookup by property).
    bool HandleControlEvent(int controlId, const BinderEvent& event);
    void OnUserChange(ParamBinding& binding, int v);
    void CheckRadioOption(const ParamBinding& binding, int option);
    void HookControl(int controlId, QWidget* widget);
    void DisconnectAll();

    std::map<int, ParamBinding> m_bindings;
    std::multimap<int, int> m_paramControls;
    TWorkSpace* m_workSpace = nullptr;
    QPointer<QWidget> m_root;
    int m_updating = 0;
    int m_comboEnabled = 1;
    std::span<const ParamDef> m_defs;
    std::map<int, int> m_paramControl;
    std::map<int, Hook> m_hooks;
    struct LastText {
        const ParamDef* def = nullptr;
        int raw = 0;
        QString text;
    };
    mutable LastText m_lastText;  // the text FormatValue made last
};

template <class TWorkSpace>
bool CParamControlBinder<TWorkSpace>::Bind(int paramId, ControlKind kind, int controlId, int partnerId,
                                           int extraId) {
    const ParamDef* def = Def(paramId);
    if (!def) {
        K9_FAIL("no definition for parameter %d (control %d)", paramId, controlId);
        return false;
    }
    ParamBinding b;
    b.controlId = controlId;
    b.paramId = paramId;
    b.kind = kind;
    b.def = def;
    b.partnerId = partnerId;
    b.extraId = extraId;

    // A control shows one parameter: forget what it showed before.
    for (auto it = m_paramControls.begin(); it != m_paramControls.end();) {
        it = it->second == controlId ? m_paramControls.erase(it) : std::next(it);
    }
    ParamBinding& stored = m_bindings[controlId] = b;
    m_paramControls.emplace(paramId, controlId);
    InitControl(stored);
    m_paramControl[paramId] = controlId;
    return true;
}

template <class TWorkSpace>
void CParamControlBinder<TWorkSpace>::InitControl(ParamBinding& b) {
    QWidget* w = ui::FindById(m_root, b.controlId);
    if (!w) return;
    Updating updating(m_updating);
    b.control = w;
    HookControl(b.controlId, w);
    const int value = b.Initial();
    switch (b.kind) {
        case ControlKind::kSlider:
        case ControlKind::kSlider2:
            if (binder_widgets::IsSlider(w)) {
                binder_widgets::SetSliderRange(w, b.MinRaw(), b.MaxRaw());
                binder_widgets::SetSliderPos(w, value);
            }
            break;
        case ControlKind::kCombo:
            if (binder_widgets::IsCombo(w)) {
                binder_widgets::FillCombo(w, b.Options());
                binder_widgets::SelectComboItem(w, value);
            }
            break;
        case ControlKind::kCheck:
        case ControlKind::kSwitch:
            binder_widgets::SetChecked(w, value != 0);
            break;
        case ControlKind::kRadio: {
            const int option = RadioOptionOf(b.controlId);
            const QStringList labels = b.Options();
            if (option < labels.size()) {
                binder_widgets::SetText(
                    w, QCoreApplication::translate("ParamTable", labels[option].toUtf8().constData()));
            }
            binder_widgets::SetChecked(w, option == value);
            break;
        }
        case ControlKind::kValueText:
        case ControlKind::kBoundText: {
            const QByteArray format = b.def && b.def->format && *b.def->format ? b.def->format : "%d";
            binder_widgets::SetText(w, FormatDisplayText(format, double(b.Display(value))));
            break;
        }
        default:
            break;
    }
}

template <class TWorkSpace>
void CParamControlBinder<TWorkSpace>::UpdateControl(int controlId, int raw) {
    static const ParamBinding kNone;
    const ParamBinding* found = Binding(controlId);
    const ParamBinding& b = found ? *found : kNone;
    const auto [value, text] = FormatValue(b, double(b.Display(raw)));
    SetControl(b, value, text);
    if (b.partnerId != 0) {
        if (const ParamBinding* partner = Binding(b.partnerId)) SetControl(*partner, value, text);
    }
}

template <class TWorkSpace>
void CParamControlBinder<TWorkSpace>::SetControl(const ParamBinding& b, int raw, const QString& text) {
    QWidget* w = b.control;
    if (!w) return;
    Updating updating(m_updating);
    switch (b.kind) {
        case ControlKind::kSlider:
        case ControlKind::kSlider2:
            binder_widgets::SetSliderPos(w, raw);
            break;
        case ControlKind::kCombo:
            m_comboEnabled = 0;
            binder_widgets::SelectComboItem(w, raw);
            m_comboEnabled = 1;
            break;
        case ControlKind::kCheck:
        case ControlKind::kSwitch:
            binder_widgets::SetChecked(w, raw != 0);
            break;
        case ControlKind::kRadio:
            CheckRadioOption(b, raw);
            break;
        case ControlKind::kValueText:
        case ControlKind::kBoundText:
            binder_widgets::SetText(w, text);
            break;
        default:
            break;
    }
}

template <class TWorkSpace>
void CParamControlBinder<TWorkSpace>::CheckRadioOption(const ParamBinding& b, int option) {
    const ParamBinding* target = Binding(RadioIdForOption(b.controlId, option));
    if (!target || !target->control) return;
    binder_widgets::SetChecked(target->control, true);
    // One option of a group is checked; the others of the parameter are unchecked here, so the
    // rule holds whatever exclusivity the widgets have themselves.
    for (int id : ControlsOfParam(b.paramId)) {
        const ParamBinding* other = Binding(id);
        if (id != target->controlId && other && other->kind == ControlKind::kRadio && other->control) {
            binder_widgets::SetChecked(other->control, false);
        }
    }
}

template <class TWorkSpace>
bool CParamControlBinder<TWorkSpace>::HandleEvent(const BinderEvent& event) {
    if (!event.sender) return false;
    return HandleControlEvent(ui::ControlId(event.sender, 0), event);
}

template <class TWorkSpace>
bool CParamControlBinder<TWorkSpace>::HandleControlEvent(int controlId, const BinderEvent& event) {
    if (m_defs.empty() || m_updating || m_bindings.empty() || !event.sender) return false;
    ParamBinding* b = MutableBinding(controlId);
    if (!b) return false;
    int v = 0;
    switch (event.type) {
        case BinderEvent::Type::kSliderPos:
            v = event.value;
            break;
        case BinderEvent::Type::kCommand:
            if (b->IsSwitch()) {
                const bool checked = binder_widgets::IsChecked(event.sender);
                // A state button whose owner sets the state reports the click before any change.
                v = (binder_widgets::TogglesItself(event.sender) ? checked : !checked) ? 1 : 0;
            } else if (b->kind == ControlKind::kRadio) {
                v = RadioOptionOf(b->controlId);
            } else if (b->kind == ControlKind::kPushButton) {
                v = 0;
            } else {
                return false;
            }
            break;
        case BinderEvent::Type::kComboSelChange:
            if (!m_comboEnabled) return false;
            v = event.value;
            break;
        default:
            return false;
    }
    b->control = event.sender;
    OnUserChange(*b, v);
    // Switches and radio buttons show the value just taken, whether or not the click changed them.
    if (b->IsSwitch() || b->kind == ControlKind::kRadio) SetControl(*b, v, QString());
    return true;
}

template <class TWorkSpace>
void CParamControlBinder<TWorkSpace>::OnUserChange(ParamBinding& b, int v) {
    if (m_workSpace) m_workSpace->OnControlChanged(b.paramId, v);
    if (b.partnerId == 0) return;
    const ParamBinding* partner = Binding(b.partnerId);
    if (!partner) return;
    QString text;
    if (!b.IsText() && partner->IsText()) text = FormatValue(*partner, double(b.Display(v))).second;
    if (b.kind == ControlKind::kSlider && b.extraId != 0 && partner->control) {
        bool isNumber = false;
        const int shown = binder_widgets::Text(partner->control).toInt(&isNumber);
        const ParamBinding* extra = Binding(b.extraId);
        // The switch goes off only when the workspace took it off (a volume of 0 keeps the mute),
        // so the screen never shows what the model and the card do not hold.
        if ((!isNumber || shown != v) && extra && extra->kind == ControlKind::kSwitch && extra->control &&
            binder_widgets::IsChecked(extra->control) && m_workSpace &&
            m_workSpace->Value(extra->paramId) == 0) {
            Updating updating(m_updating);
            binder_widgets::SetChecked(extra->control, false);
        }
    }
    SetControl(*partner, v, text);
}

template <class TWorkSpace>
std::vector<int> CParamControlBinder<TWorkSpace>::ControlsOfParam(int paramId) const {
    std::vector<int> ids;
    auto [first, last] = m_paramControls.equal_range(paramId);
    for (auto it = first; it != last; ++it) ids.push_back(it->second);
    std::sort(ids.begin(), ids.end());
    return ids;
}

template <class TWorkSpace>
void CParamControlBinder<TWorkSpace>::HookControl(int controlId, QWidget* widget) {
    Hook& hook = m_hooks[controlId];
    if (hook.widget == widget && !hook.connections.isEmpty()) return;
    for (const auto& c : hook.connections) QObject::disconnect(c);
    hook.widget = widget;
    hook.connections = binder_widgets::Connect(
        widget, [this, controlId](const BinderEvent& e) { HandleControlEvent(controlId, e); });
}

template <class TWorkSpace>
void CParamControlBinder<TWorkSpace>::DisconnectAll() {
    for (auto& [id, hook] : m_hooks) {
        for (const auto& c : hook.connections) QObject::disconnect(c);
    }
    m_hooks.clear();
}

}  // namespace k9
