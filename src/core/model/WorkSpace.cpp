#include "core/model/WorkSpace.h"

#include <QFileInfo>

#include "core/base/Log.h"
#include "core/base/NotifyCenter.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/device/ICommunicateDevice.h"
#include "core/device/NvAudioProtocol.h"
#include "core/device/VidPid.h"
#include "core/model/IParamBinder.h"
#include "core/model/ParamPackets.h"
#include "core/model/WorkSpaceRecords.h"

namespace k9 {

using namespace ws;

namespace {

constexpr int kSessionAttempts = 3;
constexpr int kReadStateTimeoutMs = 1000;
constexpr int kCloseSessionTimeoutMs = 500;
constexpr int kNoiseLevelOn = 70;  // noise reduction level while one-key noise reduction is on
constexpr int kNoiseLevelOff = 30;

bool IsEqBand(int id) { return id >= kParamEqFirst && id <= kParamEqLast; }

}  // namespace

CWorkSpace::CWorkSpace(CNvAudioProtocol* protocol, DeviceMgmtSource deviceMgmt, const QString& settingsPath,
                       QObject* parent)
    : QObject(parent),
      m_protocol(protocol),
      m_deviceMgmtSource(std::move(deviceMgmt)),
      m_settings(settingsPath) {
    m_mgmt = m_deviceMgmtSource ? m_deviceMgmtSource() : nullptr;
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &CWorkSpace::OnFlushTimer);

    m_defs.assign(ParamTable().begin(), ParamTable().end());
    for (const ParamDef& def : m_defs) m_current.values[def.id] = def.initial;
    for (const ParamGroup& g : GroupTable()) {
        Group group{QString::fromUtf8(g.name), {}};
        for (int i = 0; i < g.count; ++i) group.params.push_back(&m_defs[size_t(g.ids[size_t(i)])]);
        m_groups.push_back(std::move(group));
    }
    m_cardEffects = BuiltinEffects();
    for (int g = 0; g < kGroupCount; ++g) m_presets[size_t(g)] = BuiltinPresets(g);
    LoadSettings();

    NotifyCenter::Instance().Subscribe<EventRecvData>(
        this, [this](const EventRecvData& event) { OnRecvDataEvent(event); });
}

CWorkSpace::~CWorkSpace() { NotifyCenter::Instance().Unsubscribe(this); }

void CWorkSpace::LoadSettings() {
    LoadCustomPresets();
    if (auto state = ReadRecord<EffectRecord>(m_settings, kLastStatus, kCurrentEffect)) {
        m_current = *state;
    } else {
        m_current = BuiltinEffects()[0];
    }
    LoadCustomEffects();
    LoadDownloadedEffects();
}

void CWorkSpace::LoadCustomPresets() {
    for (int g = 1; g <= 3; ++g) {
        for (int s = 0; s < kCustomPresetSlots; ++s) {
            auto preset =
                ReadRecord<PresetRecord>(m_settings, kCustomPreset, QStringLiteral("%1_%2").arg(g).arg(s));
            m_presets[size_t(g)].push_back(preset.value_or(PresetRecord{}));
        }
    }
}

void CWorkSpace::LoadCustomEffects() {
    for (int s = 0; s < 3; ++s) {
        if (auto effect = ReadRecord<EffectRecord>(m_settings, kDeviceCustomEffect, QString::number(s))) {
            m_cardEffects[size_t(kFirstCardCustomEffect + s)] = *effect;
        }
    }
    m_myEffects.clear();
    for (int s = 0; s < kMyEffectCount; ++s) {
        auto effect = ReadRecord<EffectRecord>(m_settings, kMyCustomEffect, QString::number(s));
        m_myEffects.push_back(effect.value_or(EffectRecord::Empty()));
    }
}

void CWorkSpace::LoadDownloadedEffects() {
    m_downloaded.clear();
    const int count = m_settings.GetInt(kDownloadEffect, kCount, 0);
    for (int i = 0; i < count; ++i) {
        auto record = ReadRecord<CloudEffectRecord>(m_settings, kDownloadEffect, QString::number(i));
        if (record && QFileInfo::exists(record->Location())) m_downloaded.push_back(*record);
    }
}

// --- link to the card ------------------------------------------------------------------------

bool CWorkSpace::IsReady() const { return m_mgmt != nullptr && m_synchronised && m_mgmt->IsConnected(); }

void CWorkSpace::OnDeviceChanged(bool removed) {
    if (removed) {
        m_synchronised = false;
    } else {
        ReadDeviceState();
    }
    FireQueued(std::make_unique<EventDeviceChanged>());
}

bool CWorkSpace::SendSession(bool open, uint8_t* reply, int timeoutMs) {
    ICommDeviceMgmt* mgmt = open ? m_mgmt : (m_protocol ? m_protocol->GetDeviceMgmt() : nullptr);
    if (mgmt == nullptr) return false;
    Frame frame{};
    frame[kCmdOffset] = CMD_SESSION;
    frame[kPayloadOffset] = open ? 1 : 0;
    return mgmt->SendAndReceive(frame.data(), reply, kSessionAttempts, timeoutMs);
}

bool CWorkSpace::ReadDeviceState() {
    ICommDeviceMgmt* appMgmt = m_deviceMgmtSource ? m_deviceMgmtSource() : nullptr;
    if (appMgmt == nullptr) return false;
    if (m_mgmt == nullptr) m_mgmt = appMgmt;
    if (!m_mgmt->IsConnected()) return false;
    ICommunicateDevice* device = m_mgmt->GetDevice();
    uint16_t vendor = 0, product = 0;
    if (device == nullptr || !ParseVidPid(device->GetDevicePath(), &vendor, &product) ||
        vendor != kK9VendorId || product != kK9ProductId) {
        K9_FAIL("the connected device is not the card");
        return false;
    }
    m_session = true;
    Frame reply{};
    if (!SendSession(true, reply.data(), kReadStateTimeoutMs)) {
        K9_FAIL("the card did not answer the session request");
        return false;
    }
    if (reply[kPayloadOffset] == 0) {
        K9_FAIL("the card refused the session");
        return false;
    }
    m_synchronised = true;
    ApplyFullState(reply.data());
    return true;
}

void CWorkSpace::ApplyFullState(const uint8_t* reply) {
    // The card's state replaces whatever was still waiting to be sent.
    m_pending.clear();
    const int frameLength = m_protocol ? m_protocol->GetFrameLength() : kFrameLength;
    for (const ParamValue& t : ReadTriples(reply, 5, 6, frameLength)) {
        if (t.id == kParamEffectNumber) {
            const int effect = t.value > kMaxCardEffectNumber ? 8 : t.value;
            ApplyEffectRecord(m_cardEffects[size_t(effect)]);
            if (m_binder != nullptr) {
                EventParamChanged event;
                event.values = {{kParamEffectNumber, effect}};
                FireSync(event);
            }
        } else if (t.id < kParamCount) {
            StoreValue(t.id, t.value);
            if (t.id == kParamMicVolume && t.value != 0) {
                StoreValue(kParamMicMute, 0);
                ShowOnControl(kParamMicMute, 0);
            }
            ShowOnControl(t.id, t.value);
        }
    }
    for (int id : {kParamMicBoost, kParamAccompBoost}) {
        StoreValue(id, 0);
        ShowOnControl(id, 0);
    }
}

bool CWorkSpace::CloseSession() {
    if (!WriteRecord(m_settings, kLastStatus, kCurrentEffect, m_current)) {
        K9_FAIL("the current effect was not saved");
    }
    m_synchronised = false;
    Frame reply{};
    return SendSession(false, reply.data(), kCloseSessionTimeoutMs);
}

void CWorkSpace::OnRecvDataEvent(const EventRecvData& event) {
    const uint8_t* frame = event.data.data();
    if (frame[kCmdOffset] == CMD_LEVEL_REPORT) {
        if (m_eventSender && m_session) {
            EventVolumeRecvData levels;
            levels.data = event.data;
            FireSync(levels);
        }
        return;
    }
    if (frame[kCmdOffset] != CMD_PARAM_NOTIFY) return;

    const int frameLength = m_protocol ? m_protocol->GetFrameLength() : kFrameLength;
    const std::vector<ParamValue> triples = ReadTriples(frame, 4, 5, frameLength);
    EventParamChanged changed;
    bool clearPresets = false;
    for (auto it = triples.rbegin(); it != triples.rend(); ++it) {
        if (it->id != kParamEffectNumber) continue;
        if (it->value <= kMaxCardEffectNumber) {
            ApplyEffectRecord(m_cardEffects[size_t(it->value)]);
            clearPresets = true;
        }
        break;
    }
    for (const ParamValue& t : triples) {
        // An id the card does not have: the rest of the frame cannot be trusted.
        if (t.id >= kParamCount) {
            K9_FAIL("0x9E frame with parameter id %d dropped from there on", t.id);
            return;
        }
        if (t.id == kParamOneKeyNoise) {
            StoreValue(kParamNoiseLevel, t.value != 0 ? kNoiseLevelOn : kNoiseLevelOff);
            ShowOnControl(kParamNoiseLevel, Value(kParamNoiseLevel));
            EventForbidNoiseReductionLevelParam forbid;
            forbid.on = t.value != 0;
            FireSync(forbid);
        }
        if (t.id == kParamMicVolume && t.value != 0) StoreValue(kParamMicMute, 0);
        StoreValue(t.id, t.value);
        ShowOnControl(t.id, t.value);
        changed.values.emplace_back(t.id, t.value);
    }
    RefreshControls();
    if (!triples.empty()) FireSync(changed);
    if (clearPresets) FireQueued(std::make_unique<EventClearPresetBtnStatu>());
}

// --- parameter changes -----------------------------------------------------------------------

int CWorkSpace::Value(int id) const { return id >= 0 && id < kParamCount ? m_current.values[size_t(id)] : 0; }

bool CWorkSpace::SetParam(int id, int value) {
    if (id < 0 || id >= kParamCount || value < 0 || value > EffectRecord::kMaxRawValue) {
        K9_FAIL("refused parameter %d = %d", id, value);
        return false;
    }
    if (m_current.values[size_t(id)] == value) return true;
    StoreValue(id, value);
    if (!IsReady()) return true;
    m_pending[id] = value;
    switch (id) {
        case kParamMicVolume:
            if (value != 0) StoreValue(kParamMicMute, 0);
            break;
        case kParamOneKeyNoise: {
            StoreValue(kParamNoiseLevel, value != 0 ? kNoiseLevelOn : kNoiseLevelOff);
            ShowOnControl(kParamNoiseLevel, Value(kParamNoiseLevel));
            EventForbidNoiseReductionLevelParam forbid;
            forbid.on = value != 0;
            FireSync(forbid);
            EventForbidOpreateWindow operate;
            FireSync(operate);
            break;
        }
        case kParamMicBoost:
        case kParamAccompBoost:
        case kParamInternalPlayback:
        case kParamVocalRemoval:
        case kParamDucking: {
            EventForbidOpreateWindow operate;
            FireSync(operate);
            break;
        }
        case kParamScale:
            m_pending[kParamKey] = Value(kParamKey);
            break;
        case kParamKey:
            m_pending[kParamScale] = Value(kParamScale);
            break;
        default:
            break;
    }
    ScheduleFlush();
    return true;
}

void CWorkSpace::OnControlChanged(int paramId, int value) {
    SetParam(paramId, value);
    if (IsEqBand(paramId)) {
        EventParamChanged event;
        event.values = {{paramId, value}};
        FireSync(event);
    }
}

// --- flush scheduler -------------------------------------------------------------------------

int64_t CWorkSpace::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CWorkSpace::SetFlushScheduler(int mode, int intervalMs) {
    m_flushMode = mode;
    m_flushIntervalMs = std::max(0, intervalMs);
}

void CWorkSpace::ScheduleFlush() {
    if (m_flushSuspended) return;
    m_flushTimer.stop();
    if (m_flushMode != 0) {
        m_flushTimer.start(m_flushIntervalMs);
        return;
    }
    const int64_t now = NowMs();
    if (m_lastFlushMs && now - *m_lastFlushMs < m_flushIntervalMs) {
        m_flushTimer.start(m_flushIntervalMs);
        return;
    }
    m_lastFlushMs = now;
    FlushPending(kTargetRunning);
}

void CWorkSpace::OnFlushTimer() {
    m_flushTimer.stop();
    m_lastFlushMs = NowMs();
    FlushPending(kTargetRunning);
}

bool CWorkSpace::FlushPending(int target) {
    if (m_pending.empty()) return true;
    if (m_protocol == nullptr) return false;
    std::vector<ParamValue> plain, effect;
    for (const auto& [id, value] : m_pending) (IsEffectParam(id) ? effect : plain).push_back({id, value});
    const int frameLength = m_protocol->GetFrameLength();

    const bool plainSent = plain.empty() || m_protocol->SendFrames(BuildParamPackets(
                                                CMD_SET_PARAMS, 0, std::nullopt, plain, frameLength));

    bool effectSent = true;
    if (!effect.empty()) {
        const bool onlyEffectNumber = effect.size() == 1 && effect[0].id == kParamEffectNumber;
        int lead = Value(kParamEffectNumber);
        if (target == kTargetRunning) {
            if (!onlyEffectNumber) lead |= kEffectBit;
        } else if (m_pending.count(kParamEffectNumber) != 0) {
            lead = m_pending.at(kParamEffectNumber);
        }
        std::vector<ParamValue> others;
        for (const ParamValue& v : effect) {
            if (v.id != kParamEffectNumber) others.push_back(v);
        }
        effectSent = m_protocol->SendFrames(BuildParamPackets(CMD_SET_EFFECT_PARAMS, uint8_t(target),
                                                              ParamValue{kParamEffectNumber, lead}, others,
                                                              frameLength));
    }
    // Only acknowledged changes leave the queue: a failed part is sent again with the next flush.
    for (const auto& list : {std::make_pair(plainSent, &plain), std::make_pair(effectSent, &effect)}) {
        if (!list.first) continue;
        for (const ParamValue& v : *list.second) m_pending.erase(v.id);
    }
    if (!plainSent || !effectSent) {
        K9_FAIL("parameter write failed (0x94 %s, 0x96 %s); %zu changes kept", plainSent ? "ok" : "failed",
                effectSent ? "ok" : "failed", m_pending.size());
    }
    return plainSent && effectSent;
}

bool CWorkSpace::RefreshControls() {
    if (m_binder == nullptr) return false;
    EventParamChanged event;
    for (const ParamDef& def : m_defs) {
        if (def.refresh == 0) continue;
        const int id = int(def.id);
        ShowOnControl(id, Value(id));
        if (IsEqBand(id)) event.values.emplace_back(id, Value(id));
    }
    FireSync(event);
    return true;
}

void CWorkSpace::ShowOnControl(int id, int value) {
    if (m_binder == nullptr) return;
    const int control = m_binder->ControlOfParam(id);
    if (control != 0) m_binder->UpdateControl(control, value);
}

void CWorkSpace::FireSync(EventArgs& event) {
    if (!m_eventSender) return;
    event.SetSender(m_eventSender);
    NotifyCenter::Instance().Fire(event);
}

void CWorkSpace::FireQueued(std::unique_ptr<EventArgs> event) {
    if (!m_eventSender) return;
    event->SetSender(m_eventSender);
    NotifyCenter::Instance().FireAsync(std::move(event));
}

}  // namespace k9
