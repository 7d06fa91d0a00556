// The click handlers of the effects page: effects, presets, the save dialogs, one-click original
// sound.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <map>
#include <memory>

#include "core/base/Events.h"
#include "core/base/Log.h"
#include "core/base/NotifyCenter.h"
#include "core/model/WorkSpace.h"
#include "ui/pages/DlgSaveEffect.h"
#include "ui/pages/DlgSavePreset.h"
#include "ui/pages/EventHandlerEffect.h"

namespace k9 {

namespace {
constexpr int kMyEffectButtonFirst = 10012;
constexpr int kCardCustomFirst = 9;  // effect buttons 9…11: the card's custom slots
constexpr int kCardSaveSlots = 3;    // the save dialog's first three places are the card's slots
}  // namespace

// Ignores ids outside the effect-button range and clicks on the button that is already checked.
// Otherwise it unchecks one-click original sound and drops the kept state, then applies either a
// card effect (index below kDeviceEffectButtons) or one of the user's own effects. It then redraws
// the page and clears the preset marks. A file-backed effect whose file is missing stops early
// with a tip, and nothing is applied.
void CEventHandlerEffect::SelectEffect(int id) {
    if (!m_ws || id < kEffectButtonFirst || id >= kEffectButtonFirst + kEffectButtonCount) return;
    const int index = id - kEffectButtonFirst;
    QAbstractButton* button = m_effectButtons[size_t(index)];
    if (button && button->isChecked()) return;
    if (auto* b = qobject_cast<QAbstractButton*>(Named("Oneclick_soundTrack"))) b->setChecked(false);
    m_kept.reset();

    // Records whether a transfer was already running, so the overlay is lowered below only when
    // BeginFileEffect raised it during this call.
    const bool wasRunning = m_transferRunning;
    if (index < kDeviceEffectButtons) {
        // Only card indices from kCardCustomFirst up can hold a file effect; for example, index 10
        // reads CardEffects()[10] and checks its file.
        if (index >= kCardCustomFirst) {
            const EffectRecord& effect = m_ws->CardEffects()[size_t(index)];
            if (effect.fileFlag != 0 && !BeginFileEffect(effect, id)) return;
        }
        if (!m_ws->UseCardEffect(index) && m_transferRunning && !wasRunning) {
            // Nothing went to the card, so no transfer result will lift the overlay.
            m_transferRunning = false;
            SetVisible("forbid_operation", false);
        }
    } else {
        // For example, id kMyEffectButtonFirst + 2 reads MyCustomEffects()[2].
        const int slot = id - kMyEffectButtonFirst;
        const EffectRecord& effect = m_ws->MyCustomEffects()[size_t(slot)];
        // An empty slot skips the file check and reaches UseMyCustomEffect, whose failure shows
        // the not-saved tip and leaves the page as it was.
        if (effect.empty == 0 && effect.fileFlag != 0 && !BeginFileEffect(effect, id)) return;
        if (!m_ws->UseMyCustomEffect(slot)) {
            ShowButtonTip(id, tr("您尚未保存该音效！"));
            return;
        }
    }
    RefreshEffectState();
    ClearPresetMarks();
}

// Returns false only when the file is absent. It records the transfer kind and name, which
// OnTransferMessage uses for its result tip. When the device is not ready or the file does not
// parse, it still returns true but raises no overlay, so the caller goes on to apply the effect.
bool CEventHandlerEffect::BeginFileEffect(const EffectRecord& effect, int buttonId) {
    if (!QFileInfo::exists(effect.FilePath())) {
        ShowButtonTip(buttonId, tr("%1音效文件不存在").arg(effect.Name()));
        return false;
    }
    m_transferKind = Transfer::kUse;
    m_transferName = effect.Name();
    // The overlay waits for the transfer's result, so it is shown only when an upload will start.
    if (m_ws->IsReady() && EffectFileReadable(effect.FilePath())) {
        SetVisible("forbid_operation", true);
        m_transferRunning = true;
    }
    return true;
}

// Takes an id built as kPresetButtonBase + 100 × group + number, which is how RestorePresetGroup
// builds it: the remainder 205 gives group 2 and preset 5. On success only button number − 1 of
// the group stays checked. On failure a tip appears only for the group's custom preset range.
void CEventHandlerEffect::ApplyPresetButton(int id) {
    if (!m_ws) return;
    const int group = (id % kPresetButtonBase) / 100;
    const int number = (id % kPresetButtonBase) % 100;
    // Set whether or not the preset applies; only ClearPresetMarks clears it again.
    m_presetMarked = true;
    if (m_ws->ApplyPreset(group, number)) {
        if (group >= 1 && group <= 3) {
            const auto& buttons = m_presetGroups[size_t(group - 1)];
            for (size_t i = 0; i < buttons.size(); ++i) {
                if (buttons[i]) buttons[i]->setChecked(int(i) + 1 == number);
            }
        }
        // Page 1 of the reverb/pitch tab is the voice page, so there the overlay follows the
        // voice-change parameter; on page 0 it follows reverb.
        const bool voicePage = TabPage(kTabReverbPitch) == 1;
        SetVisible("forbid_reverb_param",
                   voicePage ? Param(kParamVoiceChange) == 0 : Param(kParamReverb) == 0);
        return;
    }
    const int firstCustom = CustomPresetBase(group);
    if (group >= 1 && group <= 3 && number >= firstCustom && number < firstCustom + kCustomPresetSlots) {
        ShowButtonTip(id, tr("您尚未保存预设！"));
    }
}

// Re-applies the checked preset of the group through ApplyPresetButton. When none is checked, it
// restores the group's values from the selected effect, or from effect 0 when no effect button is
// checked.
void CEventHandlerEffect::RestorePresetGroup(int id) {
    const int group = id % kRestorePresetBase;
    if (!m_ws || group < 1 || group > 3) return;
    const auto& buttons = m_presetGroups[size_t(group - 1)];
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] && buttons[i]->isChecked()) {
            ApplyPresetButton(kPresetButtonBase + 100 * group + int(i) + 1);
            return;
        }
    }
    const int selected = SelectedEffectIndex();
    if (!m_ws->ApplyGroupFromEffect(selected < 0 ? 0 : selected, group)) {
        K9_FAIL("cannot restore group %d from effect %d", group, selected);
    }
}

void CEventHandlerEffect::SavePreset(int id) {
    const int group = id % kSavePresetBase;
    if (group < 1 || group > 3) return;
    CDlgSavePreset dlg(m_ws, group, m_main);
    // A cancelled dialog changes nothing: no tip and no reload of the preset names.
    if (dlg.exec() != QDialog::Accepted) return;
    ShowButtonTip(id, tr("保存成功！"));
    RefreshPresetNames();
}

// With a card worker, FlushFinished is connected before the dialog runs, and each answer is stored
// by target, because it may arrive before the chosen slot is known. After acceptance, combo index
// 0 to 2 becomes target 1 to 3. A stored answer is shown at once; a flush still in flight leaves
// the tip to the handler. In every other case success is shown.
void CEventHandlerEffect::SaveCurrentEffect() {
    CDlgSaveEffect dlg(m_ws, m_main);
    // With the card worker a save into a card slot reaches the card after the dialog has closed:
    // the tip waits for the card's answer, which may also arrive while the dialog is closing.
    struct CardAnswer {
        QMetaObject::Connection connection;
        std::map<int, bool> answers;  // 0x96 target → outcome of its last write
        int target = -1;
    };
    // Shared ownership keeps the record alive for the connected lambda after this function
    // returns, while a flush answer is still pending.
    auto card = std::make_shared<CardAnswer>();
    const auto showAnswer = [this, card](bool ok) {
        // Disconnecting first makes the tip appear only once, even if more flushes finish later.
        disconnect(card->connection);
        ShowButtonTip(kSaveEffectButton, ok ? tr("保存音效成功！") : tr("保存失败！"));
    };
    if (m_ws && m_ws->HasCardWorker()) {
        card->connection =
            connect(m_ws, &CWorkSpace::FlushFinished, this, [card, showAnswer](bool ok, int target) {
                card->answers[target] = ok;
                if (target == card->target) showAnswer(ok);
            });
    }
    const bool accepted = dlg.exec() == QDialog::Accepted;
    const int index = dlg.SlotCombo() ? dlg.SlotCombo()->currentIndex() : -1;
    if (!accepted) {
        disconnect(card->connection);
        return;
    }
    RefreshEffectNames();
    RebaseMarkOnSelectedEffect();
    // The connection exists only with a card worker; without one, an accepted save always shows
    // success at once.
    if (card->connection && index >= 0 && index < kCardSaveSlots) {
        card->target = index + 1;
        auto answer = card->answers.find(card->target);
        if (answer != card->answers.end()) {
            showAnswer(answer->second);
            return;
        }
        if (m_ws->IsFlushInFlight()) return;  // the tip comes with the answer
    }
    showAnswer(true);
}

// Checking the button keeps the current record in m_kept, then applies and sends card effect 0.
// Unchecking restores the kept record. The overlay is raised only when that record is a readable
// file on a ready device, and lowered again if sending fails. The forbid-window event is fired
// asynchronously only when no file effect was involved.
void CEventHandlerEffect::ToggleOriginalSound() {
    if (!m_ws) return;
    auto* button = qobject_cast<QAbstractButton*>(Named("Oneclick_soundTrack"));
    const bool on = button && button->isChecked();
    bool keptFile = false;
    if (on) {
        m_kept = m_ws->CurrentState();
        keptFile = m_kept->fileFlag != 0;
        if (!m_ws->CardEffects().empty()) {
            m_ws->ApplyEffectRecord(m_ws->CardEffects()[0]);
            m_ws->RefreshControls();
            m_ws->SendCurrentEffect();
        }
    } else if (m_kept) {
        // Copied before reset, because reset destroys the record held in m_kept.
        const EffectRecord kept = *m_kept;
        m_kept.reset();
        keptFile = kept.fileFlag != 0;
        const bool upload = keptFile && m_ws->IsReady() && EffectFileReadable(kept.FilePath());
        if (upload) {
            SetVisible("forbid_operation", true);
            m_transferKind = Transfer::kUse;
            m_transferName = kept.Name();
            m_transferRunning = true;
        }
        m_ws->ApplyEffectRecord(kept);
        m_ws->RefreshControls();
        if (!m_ws->SendCurrentEffect() && upload) {
            m_transferRunning = false;
            SetVisible("forbid_operation", false);
        }
    }
    RefreshEffectState();
    ClearPresetMarks();
    if (!keptFile) {
        auto event = std::make_unique<EventForbidOpreateWindow>();
        event->SetSender(m_main);
        NotifyCenter::Instance().FireAsync(std::move(event));
    }
}

// Unchecks every preset button of all three groups.
void CEventHandlerEffect::ClearPresetMarks() {
    for (const auto& group : m_presetGroups) {
        for (QAbstractButton* b : group) {
            if (b) b->setChecked(false);
        }
    }
    m_presetMarked = false;
}

}  // namespace k9
