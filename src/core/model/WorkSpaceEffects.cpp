// CWorkSpace: effects, presets, effect files and downloaded effects.
#include "core/base/Log.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/EffectFile.h"
#include "core/model/WorkSpace.h"
#include "core/model/WorkSpaceRecords.h"

namespace k9 {

using namespace ws;

// --- effects and presets ---------------------------------------------------------------------

void CWorkSpace::ClearPendingEffectParams() {
    // Changes of the other parameters (volumes, switches) are not part of an effect: they stay
    // queued so a change made just before an effect switch still reaches the card.
    std::erase_if(m_pending, [this](const auto& entry) { return IsEffectParam(entry.first); });
}

// Writes each parameter whose definition has a nonzero effect flag into m_pending, taking its
// value from the record. A value already queued for the same id is overwritten. Parameters that
// are not part of an effect are left as they are.
void CWorkSpace::QueueEffectParams(const EffectRecord& record) {
    for (const ParamDef& def : m_defs) {
        if (def.effect != 0) m_pending[int(def.id)] = record.values[def.id];
    }
}

// Drops any queued effect parameters so stale values are not sent later. It then copies the
// record's name, unlisted flag, slot, file flag and path into m_current and stores every effect
// parameter. Nothing is queued or sent here, and the record's empty flag is not copied.
void CWorkSpace::ApplyEffectRecord(const EffectRecord& record) {
    Batch batch(*this, ChangeSource::kEffect);
    ClearPendingEffectParams();
    m_current.name = record.name;
    m_current.unlisted = record.unlisted;
    m_current.slot = record.slot;
    m_current.fileFlag = record.fileFlag;
    m_current.filePath = record.filePath;
    for (const ParamDef& def : m_defs) {
        if (def.effect != 0) StoreValue(int(def.id), record.values[def.id]);
    }
}

// An out-of-range n returns false with no change. Otherwise the model and controls change before
// the send, so a false result can also mean the card was not ready after the model already
// switched.
bool CWorkSpace::UseCardEffect(int n) {
    if (n < 0 || n >= kCardEffectCount) return false;
    Batch batch(*this, ChangeSource::kEffect);
    ApplyEffectRecord(m_cardEffects[size_t(n)]);
    RefreshControls();
    return SendCurrentEffect();
}

// Rejects slots marked empty. Unlike UseCardEffect, it returns true once the effect is applied,
// whatever the send result.
bool CWorkSpace::UseMyCustomEffect(int n) {
    if (n < 0 || n >= kMyEffectCount || m_myEffects[size_t(n)].empty != 0) return false;
    Batch batch(*this, ChangeSource::kEffect);
    ApplyEffectRecord(m_myEffects[size_t(n)]);
    RefreshControls();
    SendCurrentEffect();
    return true;
}

// Chooses one of three paths. A file-backed effect re-uploads its file to the running target. An
// effect number above 11 sends every effect parameter with kTargetRunCarried. Otherwise only the
// number is queued, so the card switches to the effect it stores. Example: number 5 sends just
// that value, while 67 sends the whole set.
bool CWorkSpace::SendCurrentEffect() {
    if (!IsReady()) return false;
    if (m_current.fileFlag != 0) return LoadEffectFile(m_current.FilePath(), kTargetRunning);
    ClearPendingEffectParams();
    if (Value(kParamEffectNumber) > 11) {
        QueueEffectParams(m_current);
        return SendPending(kTargetRunCarried);
    }
    m_pending[kParamEffectNumber] = Value(kParamEffectNumber);
    return SendPending(kTargetRunning);
}

// Out-of-range targets fail. The record's effect values replace only queued effect parameters, so
// other queued values go out in the same send.
bool CWorkSpace::SendEffectValues(int target, const EffectRecord& record) {
    if (!IsReady() || target < kTargetRunning || target > kTargetRunCarried) return false;
    ClearPendingEffectParams();
    QueueEffectParams(record);
    return SendPending(target);
}

// The static empty list lets an out-of-range group still return a reference that stays valid after
// the call.
const std::vector<PresetRecord>& CWorkSpace::PresetList(int group) const {
    static const std::vector<PresetRecord> kNone;
    return group >= 0 && group < kGroupCount ? m_presets[size_t(group)] : kNone;
}

// Preset values match the group's parameters by position, so a count mismatch is refused. Values
// are stored even when the card is not ready, but they are queued and sent only when it is. The
// result does not reflect whether the send succeeded.
bool CWorkSpace::ApplyPreset(int group, int index) {
    if (group < 0 || group >= kGroupCount || index < 0 || index >= int(m_presets[size_t(group)].size())) {
        return false;
    }
    const PresetRecord preset = m_presets[size_t(group)][size_t(index)];
    const auto& params = m_groups[size_t(group)].params;
    if (preset.count != int(params.size())) return false;
    Batch batch(*this, ChangeSource::kPreset);
    const bool ready = IsReady();
    for (int i = 0; i < preset.count; ++i) {
        const int p = int(params[size_t(i)]->id);
        const int v = preset.values[size_t(i)];
        // The noise level is applied only while the one-key noise switch is on.
        if (p == kParamNoiseLevel && Value(kParamOneKeyNoise) == 0) continue;
        StoreValue(p, v);
        if (p == kParamMicVolume) ApplySideRules(p, v, Origin::kProgram);
        if (ready) m_pending[p] = v;
    }
    RefreshControls();
    if (ready) SendPending(kTargetRunning);
    return true;
}

// Effect indexes run over card effects first, then custom effects: kCardEffectCount + 2 selects
// m_myEffects[2]. Only this group's parameters are copied, and the empty flag is not checked.
bool CWorkSpace::ApplyGroupFromEffect(int effect, int group) {
    if (group < 0 || group >= kGroupCount || effect < 0 || effect >= kCardEffectCount + kMyEffectCount) {
        return false;
    }
    const EffectRecord& record = effect < kCardEffectCount ? m_cardEffects[size_t(effect)]
                                                           : m_myEffects[size_t(effect - kCardEffectCount)];
    Batch batch(*this, ChangeSource::kPreset);
    const bool ready = IsReady();
    for (const ParamDef* def : m_groups[size_t(group)].params) {
        StoreValue(int(def->id), record.values[def->id]);
        if (ready) m_pending[int(def->id)] = record.values[def->id];
    }
    RefreshControls();
    if (ready) SendPending(kTargetRunning);
    return true;
}

bool CWorkSpace::ApplyGroupFromStore(int group, const QString& key) {
    // No store of value arrays is kept: nothing in the program fills one.
    K9_TRACE("no stored values %s for group %d", qUtf8Printable(key), group);
    return false;
}

// Only groups 1 to 3 whose list has more than four entries can take a custom preset. The target
// index CustomPresetBase(group)+slot must also fall inside that list.
bool CWorkSpace::SaveCustomPreset(const QString& name, int group, int slot) {
    if (group < 1 || group > 3 || slot < 0 || slot >= kCustomPresetSlots ||
        m_presets[size_t(group)].size() <= 4) {
        return false;
    }
    const auto& params = m_groups[size_t(group)].params;
    PresetRecord preset;
    preset.SetName(name);
    // Values are saved in the group's parameter order, the same order ApplyPreset reads them back.
    for (size_t i = 0; i < params.size(); ++i) preset.values[i] = Value(int(params[i]->id));
    preset.count = int(params.size());
    // The reverb and voice-change presets always switch their part on.
    if (group == 2 || group == 3) preset.values[0] = 1;
    const size_t index = size_t(CustomPresetBase(group) + slot);
    if (index >= m_presets[size_t(group)].size()) return false;
    m_presets[size_t(group)][index] = preset;
    // The key joins group and slot, so group 2 slot 1 is stored as "2_1". The in-memory preset
    // stays replaced even if the write fails.
    return WriteRecord(m_settings, kCustomPreset, QStringLiteral("%1_%2").arg(group).arg(slot), preset);
}

// The saved effect number depends on the source. A file-backed effect gets a base plus slot, for
// example 149 for card slot 1 or 152 for custom slot 1. Otherwise it gets 0x40 plus the current
// number modulo 16, so 5 becomes 69 and 67 stays 67. Card slots 0 to 2 fill m_cardEffects[9..11],
// while custom slots are recorded as slot+3.
bool CWorkSpace::SaveCustomEffect(EffectKind kind, int slot, const QString& name) {
    if (name.isEmpty()) return false;
    EffectRecord record = m_current;
    record.SetName(name);
    record.unlisted = 0;
    record.empty = 0;
    const bool fromFile = m_current.fileFlag != 0;
    const int derived = kEffectBit + Value(kParamEffectNumber) % 16;
    if (kind == EffectKind::kCard) {
        if (slot < 0 || slot > 2) return false;
        record.values[kParamEffectNumber] = fromFile ? kFileCardEffectBase + slot : derived;
        record.slot = slot;
        m_cardEffects[size_t(kFirstCardCustomEffect + slot)] = record;
        return WriteRecord(m_settings, kDeviceCustomEffect, QString::number(slot), record);
    }
    if (kind == EffectKind::kMine) {
        if (slot < 0 || slot >= kMyEffectCount) return false;
        record.values[kParamEffectNumber] = fromFile ? kFileMyEffectBase + slot : derived;
        record.slot = slot + 3;
        m_myEffects[size_t(slot)] = record;
        return WriteRecord(m_settings, kMyCustomEffect, QString::number(slot), record);
    }
    return false;
}

bool CWorkSpace::SaveEffectToCard(int slot, const QString& name) {
    if (!SaveCustomEffect(EffectKind::kCard, slot, name)) return false;
    // The record is read back from m_cardEffects because SaveCustomEffect has just set its effect
    // number there.
    EffectRecord record = m_cardEffects[size_t(kFirstCardCustomEffect + slot)];
    // The card keeps only effects marked as made on the computer.
    if (record.values[kParamEffectNumber] < kEffectBit) record.values[kParamEffectNumber] |= kEffectBit;
    return SendEffectValues(slot + 1, record);
}

// Only the card's custom slots can be reset. For example, n=10 restores the built-in record with
// slot 1 and writes it under key "1", ignoring whether the write succeeded.
void CWorkSpace::ResetCardCustomEffect(int n) {
    if (n < kFirstCardCustomEffect || n >= kCardEffectCount) return;
    EffectRecord record = BuiltinEffects()[size_t(n)];
    record.slot = n - kFirstCardCustomEffect;
    record.fileFlag = 0;
    m_cardEffects[size_t(n)] = record;
    WriteRecord(m_settings, kDeviceCustomEffect, QString::number(n - kFirstCardCustomEffect), record);
}

// --- effect files ----------------------------------------------------------------------------

bool CWorkSpace::LoadEffectFile(const QString& path, int target) {
    // Every failure path sets m_lastError. The model is changed only after the upload has started,
    // so any failure leaves the stored values and header untouched.
    m_lastError.clear();
    if (m_protocol == nullptr || target < kTargetRunning || target > kTargetCustomLast) {
        m_lastError = QStringLiteral("invalid effect file target %1").arg(target);
        K9_FAIL("%s", qUtf8Printable(m_lastError));
        return false;
    }
    EffectFileData file;
    if (!ReadEffectFile(path, &file, &m_lastError)) {
        K9_FAIL("%s", qUtf8Printable(m_lastError));
        return false;
    }
    // A second upload while one runs would be dropped by the worker: refuse it here, before the
    // model changes, instead of reporting success.
    if (m_protocol->IsBulkSendBusy()) {
        m_lastError = QStringLiteral("an effect file upload is still running");
        K9_FAIL("%s", qUtf8Printable(m_lastError));
        return false;
    }
    // Frames are cut to the protocol's current frame length.
    FrameList frames = BuildEffectFileFrames(file, target, m_protocol->GetFrameLength());
    if (!m_protocol->StartBulkSend(std::move(frames))) {
        m_lastError = QStringLiteral("an effect file upload is still running");
        K9_FAIL("%s", qUtf8Printable(m_lastError));
        return false;
    }
    Batch batch(*this, ChangeSource::kEffect);
    for (const ParamValue& v : EffectFileParamValues(file, ParamTable())) StoreValue(v.id, v.value);
    m_effectFileHeader = file.header;
    return true;
}

// Marks the current effect as file-backed, with effect number kEffectFileInUse and fileFlag 1. A
// later SendCurrentEffect then uploads the file instead of sending values; nothing is sent here.
void CWorkSpace::SetEffectFile(const QString& name, const QString& path) {
    Batch batch(*this, ChangeSource::kEffect);
    m_current.SetName(name);
    StoreValue(kParamEffectNumber, kEffectFileInUse);
    m_current.SetFilePath(path);
    m_current.fileFlag = 1;
    RefreshControls();
}

// The record joins the in-memory list even if saving fails. It is written under the current count,
// for example 3, and the count becomes 4 only if that write succeeded.
bool CWorkSpace::AddDownloadedEffect(const CloudEffectRecord& record) {
    m_downloaded.push_back(record);
    const int n = m_settings.GetInt(kDownloadEffect, kCount, 0);
    return WriteRecord(m_settings, kDownloadEffect, QString::number(n), record) &&
           m_settings.WriteInt(kDownloadEffect, kCount, n + 1);
}

}  // namespace k9
