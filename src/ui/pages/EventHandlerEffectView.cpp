// What the effects page shows of the current state: the selected effect button, the overlays, the
// tabs, the title and the names of the custom effects and presets.
#include <QAbstractButton>
#include <QCoreApplication>

#include "core/base/Log.h"
#include "core/model/TuningHistory.h"
#include "core/model/WorkSpace.h"
#include "ui/pages/EventHandlerEffect.h"
#include "ui/pages/IEffectHotkeys.h"
#include "ui/pages/IEffectTree.h"
#include "ui/pages/ShownNames.h"

namespace k9 {

namespace {
// Subtracting kFileEffectToButton maps file-effect numbers onto buttons: 148 gives 9, 150 gives
// 11, 151 gives 12 and 162 gives 23.
constexpr int kFirstFileEffect = 148;  // 148…150 card slots, 151…162 my-effect slots
constexpr int kLastFileEffect = 162;
constexpr int kFileEffectToButton = 139;
constexpr int kElectronicEffect = 7;
constexpr int kTelephoneEffect = 5;
constexpr int kCustomEffectNameChars = 64;

// Effect numbers 3, 4 and 6 put the reverb/pitch tab on its voice page, in both ShowVoiceTab and
// UpdateReverbTabOverlays.
bool IsVoiceEffect(int effectNumber) { return effectNumber == 3 || effectNumber == 4 || effectNumber == 6; }
}  // namespace

// Texts over 7 characters become their first 6 plus "..", so a 10-character name shows as 8
// characters.
QString CEventHandlerEffect::ShortEffectText(const QString& text) {
    return text.size() > 7 ? text.left(6) + QStringLiteral("..") : text;
}

// Texts over 5 characters become their first 4 plus "..".
QString CEventHandlerEffect::ShortPresetText(const QString& text) {
    return text.size() > 5 ? text.left(4) + QStringLiteral("..") : text;
}

// Returns the first checked effect button, or -1 when none is checked.
int CEventHandlerEffect::SelectedEffectIndex() const {
    for (int i = 0; i < kEffectButtonCount; ++i) {
        if (m_effectButtons[size_t(i)] && m_effectButtons[size_t(i)]->isChecked()) return i;
    }
    return -1;
}

// Redraws everything from the workspace's current record and its effect-number parameter: the
// checked button, the overlays, the voice tab and the title. Both trees mark the current file, or
// an empty path when the effect is not a file.
void CEventHandlerEffect::RefreshEffectState() {
    if (!m_ws) return;
    const EffectRecord& cur = m_ws->CurrentState();
    const int effect = Param(kParamEffectNumber);
    ShowSelectedEffect(EffectButtonOf(cur, effect));
    ShowEffectOverlays(cur, effect);
    ShowVoiceTab(effect);
    ApplyEffectTitle(cur.Name());
    const QString file = cur.fileFlag != 0 ? cur.FilePath() : QString();
    if (m_cloudTree) m_cloudTree->MarkEffectFile(file);
    if (m_localTree) m_localTree->MarkEffectFile(file);
}

// An unlisted record has no button. A file effect maps through the 148 to 162 range (150 gives 11)
// or gets no button. A device effect number below kDeviceEffectButtons is its own button.
// Otherwise a saved slot s maps to button s + 9, while that stays below kEffectButtonCount.
int CEventHandlerEffect::EffectButtonOf(const EffectRecord& cur, int effect) {
    if (cur.unlisted != 0) return -1;
    if (cur.fileFlag != 0) {
        return effect >= kFirstFileEffect && effect <= kLastFileEffect ? effect - kFileEffectToButton : -1;
    }
    if (effect >= 0 && effect < kDeviceEffectButtons) return effect;
    if (cur.slot >= 0 && cur.slot + 9 < kEffectButtonCount) return cur.slot + 9;
    return -1;
}

void CEventHandlerEffect::ShowSelectedEffect(int selected) {
    for (int i = 0; i < kEffectButtonCount; ++i) {
        if (m_effectButtons[size_t(i)]) m_effectButtons[size_t(i)]->setChecked(i == selected);
    }
    // Buttons past 11 sit on the second page of the effects tab, so selecting button 12 switches
    // to page 1.
    SetTabPage(kTabEffects, selected > 11 ? 1 : 0);
}

void CEventHandlerEffect::ShowEffectOverlays(const EffectRecord& cur, int effect) {
    const bool electronic = effect == kElectronicEffect || Param(32) != 0;
    SetVisible("forbid_NoiseReductionLevel_param", Param(kParamOneKeyNoise) == 0);
    // Only the low six bits of the effect number are compared with kTelephoneEffect.
    SetVisible("forbid_eq_reverb_electric_param", cur.fileFlag != 0 || (effect & 0x3F) == kTelephoneEffect);
    SetVisible("forbid_reverb_param", Param(kParamReverb) == 0);
    SetVisible("forbid_not_electric_param", electronic);
    SetVisible("forbid_electric_param", !electronic);
    if (QAbstractButton* save = ButtonById(kSaveEffectButton))
        save->setVisible(cur.fileFlag == 0 && !electronic);
}

void CEventHandlerEffect::ShowVoiceTab(int effect) {
    const bool voice = IsVoiceEffect(effect) || Param(kParamVoiceChange) != 0;
    // m_settingTabs brackets the switch so that OnTabChanged skips UpdateReverbTabOverlays for
    // this change made by code.
    m_settingTabs = true;
    SetTabPage(kTabReverbPitch, voice ? 1 : 0);
    m_settingTabs = false;
    SetVisible("forbid_reverb_tab_param", voice);
    // The voice page lowers both the pitch and reverb overlays. Otherwise only the pitch overlay
    // is raised, and the reverb overlay keeps what ShowEffectOverlays set.
    if (voice) {
        SetVisible("forbid_pitch_param", false);
        SetVisible("forbid_reverb_param", false);
    } else {
        SetVisible("forbid_pitch_param", true);
    }
}

void CEventHandlerEffect::ApplyEffectTitle(const QString& name) {
    // Kept so that the ModifiedChanged handler can redraw the title with or without the trailing
    // star.
    m_titleName = name;
    const bool modified = m_history && m_history->IsModified();
    if (QWidget* title = Named("txt_eff_title")) {
        binder_widgets::SetText(title,
                                (modified ? tr("当前音效：%1 *") : tr("当前音效：%1")).arg(ShownName(name)));
    }
}

void CEventHandlerEffect::SetTuningHistory(CTuningHistory* history) {
    m_history = history;
    if (history) {
        connect(history, &CTuningHistory::ModifiedChanged, this, [this] { ApplyEffectTitle(m_titleName); });
    }
}

// Resets the history baseline only when every effect parameter except the effect number equals the
// selected button's saved record. Any difference keeps the modified mark. Buttons from
// kDeviceEffectButtons on read MyCustomEffects.
void CEventHandlerEffect::RebaseMarkOnSelectedEffect() {
    const int selected = SelectedEffectIndex();
    if (!m_ws || !m_history || selected < 0) return;
    const EffectRecord& effect = selected < kDeviceEffectButtons
                                     ? m_ws->CardEffects()[size_t(selected)]
                                     : m_ws->MyCustomEffects()[size_t(selected - kDeviceEffectButtons)];
    for (const ParamDef& def : m_ws->Definitions()) {
        // The effect number of a saved record carries the computer's mark: it is not a sound.
        if (def.effect == 0 || int(def.id) == kParamEffectNumber) continue;
        if (effect.values[def.id] != m_ws->CurrentState().values[def.id]) return;
    }
    m_history->ResetBaseline();
}

void CEventHandlerEffect::RefreshEffectNames() {
    if (!m_ws) return;
    // Names are refreshed from button 9 on. Empty user slots are skipped, so they keep their
    // current text.
    for (int i = 9; i < kEffectButtonCount; ++i) {
        QAbstractButton* b = m_effectButtons[size_t(i)];
        if (!b) continue;
        QString name;
        if (i < kDeviceEffectButtons) {
            name = m_ws->CardEffects()[size_t(i)].Name();
        } else {
            const EffectRecord& mine = m_ws->MyCustomEffects()[size_t(i - kDeviceEffectButtons)];
            if (mine.empty != 0) continue;
            name = mine.Name();
        }
        const QString hotkey = m_hotkeys ? m_hotkeys->HotkeyText(kEffectButtonFirst + i) : QString();
        // A name "A" with hotkey "F1" gives "A(F1)", which feeds the tooltip, the title and the
        // rename below.
        const QString full = hotkey.isEmpty() ? name : QStringLiteral("%1(%2)").arg(name, hotkey);
        const QString shown = ShownName(full);
        b->setToolTip(shown);
        b->setText(ShortEffectText(shown));
        if (!b->isChecked()) continue;
        ApplyEffectTitle(full);
        // The current effect carries the button's name. Renaming goes through ApplyEffectRecord,
        // which drops unsent effect changes, so it waits while any are pending.
        EffectRecord renamed = m_ws->CurrentState();
        // The name is cut to kCustomEffectNameChars before the comparison, so once renamed, a
        // longer name compares equal and is not applied again.
        renamed.SetName(full.left(kCustomEffectNameChars));
        if (renamed.name != m_ws->CurrentState().name && m_ws->PendingChanges().empty()) {
            m_ws->ApplyEffectRecord(renamed);
        }
    }
}

void CEventHandlerEffect::RefreshPresetNames() {
    if (!m_ws) return;
    for (int g = 1; g <= 3; ++g) {
        const int first = CustomPresetBase(g);
        const std::vector<PresetRecord>& list = m_ws->PresetList(g);
        const auto& buttons = m_presetGroups[size_t(g - 1)];
        for (int s = 0; s < kCustomPresetSlots; ++s) {
            const size_t index = size_t(first + s);
            // Slot s reads list[first + s] into button first + s − 1; with first 6, list[6] goes
            // to button 5.
            const size_t button = size_t(first + s - 1);  // preset number n is button n − 1 of the group
            if (index >= list.size() || button >= buttons.size() || !buttons[button]) continue;
            const QString name = ShownName(list[index].Name());
            // An empty name leaves the button's existing text and tooltip.
            if (name.isEmpty()) continue;
            buttons[button]->setToolTip(name);
            buttons[button]->setText(ShortPresetText(name));
        }
    }
}

// The effects and effect-lists tabs only store their page in settings, under the keys shown. Only
// the reverb/pitch tab, when the user changes it, updates overlays.
void CEventHandlerEffect::OnTabChanged(int tabId, int page) {
    if (!m_ws) return;
    const char* key = nullptr;
    if (tabId == kTabEffects) key = "tabEffecet";
    if (tabId == kTabEffectLists) key = "tabCloudEffecet";
    if (key) {
        if (!m_ws->Settings().WriteInt(QStringLiteral("nCurSelTabIndex"), QString::fromLatin1(key), page)) {
            K9_FAIL("cannot remember tab %d", tabId);
        }
        return;
    }
    if (tabId == kTabReverbPitch && !m_settingTabs) UpdateReverbTabOverlays(page);
}

// A voice effect or voice change raises the tab overlay. The reverb overlay shows when reverb is
// off on page 0, and on page 1 only if neither voice condition holds.
void CEventHandlerEffect::UpdateReverbTabOverlays(int page) {
    const bool voiceEffect = IsVoiceEffect(Param(kParamEffectNumber));
    const bool voiceOn = Param(kParamVoiceChange) != 0;
    const bool reverbOff = Param(kParamReverb) == 0;
    SetVisible("forbid_reverb_tab_param", voiceOn || voiceEffect);
    SetVisible("forbid_reverb_param",
               (page == 0 && reverbOff) || (page == 1 && !voiceOn && !voiceEffect && reverbOff));
}

}  // namespace k9
