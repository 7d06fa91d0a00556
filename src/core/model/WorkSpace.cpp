#include "core/model/WorkSpace.h"

#include <QFileInfo>
#include <QMetaMethod>

#include "core/base/Log.h"
#include "core/base/NotifyCenter.h"
#include "core/device/CardWorker.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/device/ICommunicateDevice.h"
#include "core/device/NvAudioProtocol.h"
#include "core/device/VidPid.h"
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
        if (m_synchronised) m_lostState = m_current;  // what the card held as it went
        m_synchronised = false;
        ++m_linkGeneration;
        NoteWriteOutcome(true);  // the overlay tells the rest; a new card starts a new streak
        Q_EMIT CardChanged();
    } else if (StartStateRead() == StateRead::kPosted) {
        return;  // the answer raises the event
    }
    FireQueued(std::make_unique<EventDeviceChanged>());
}

bool CWorkSpace::SendSession(ICommDeviceMgmt* mgmt, bool open, uint8_t* reply, int timeoutMs) {
    if (mgmt == nullptr) return false;
    Frame frame{};
    frame[kCmdOffset] = CMD_SESSION;
    frame[kPayloadOffset] = open ? 1 : 0;
    return mgmt->SendAndReceive(frame.data(), reply, kSessionAttempts, timeoutMs);
}

bool CWorkSpace::IsCardDevice() const {
    ICommunicateDevice* device = m_mgmt->GetDevice();
    uint16_t vendor = 0, product = 0;
    return device != nullptr && ParseVidPid(device->GetDevicePath(), &vendor, &product) &&
           vendor == kK9VendorId && product == kK9ProductId;
}

bool CWorkSpace::ReadDeviceState() { return StartStateRead() != StateRead::kFailed; }

CWorkSpace::StateRead CWorkSpace::StartStateRead() {
    ICommDeviceMgmt* appMgmt = m_deviceMgmtSource ? m_deviceMgmtSource() : nullptr;
    if (appMgmt == nullptr) return StateRead::kFailed;
    if (m_mgmt == nullptr) m_mgmt = appMgmt;
    if (!m_mgmt->IsConnected()) return StateRead::kFailed;
    if (!IsCardDevice()) {
        K9_FAIL("the connected device is not the card");
        return StateRead::kFailed;
    }
    m_session = true;
    if (m_worker != nullptr && PostStateRead()) return StateRead::kPosted;
    Frame reply{};
    const bool answered = SendSession(m_mgmt, true, reply.data(), kReadStateTimeoutMs);
    return TakeStateReply(answered, reply.data()) ? StateRead::kDone : StateRead::kFailed;
}

bool CWorkSpace::PostStateRead() {
    auto reply = std::make_shared<Frame>();
    ICommDeviceMgmt* mgmt = m_mgmt;
    const unsigned generation = m_linkGeneration;
    const bool posted = m_worker->Post(
        [mgmt, reply] { return SendSession(mgmt, true, reply->data(), kReadStateTimeoutMs); }, this,
        [this, reply, generation](bool answered) {
            --m_sessionRequests;
            // A removal or a close came after the request: the link it describes is gone.
            if (generation != m_linkGeneration) return;
            Q_EMIT StateAnswered(TakeStateReply(answered, reply->data()));
            FireQueued(std::make_unique<EventDeviceChanged>());
        });
    if (posted) ++m_sessionRequests;
    return posted;
}

bool CWorkSpace::TakeStateReply(bool answered, const uint8_t* reply) {
    if (!answered) {
        K9_FAIL("the card did not answer the session request");
        return false;
    }
    if (reply[kPayloadOffset] == 0) {
        K9_FAIL("the card refused the session");
        return false;
    }
    m_synchronised = true;
    const EffectRecord before = m_keptState.value_or(m_current);
    ApplyFullState(reply);
    if (m_everSynchronised) CompareWithLastState(before, reply);
    m_everSynchronised = true;
    Q_EMIT CardChanged();
    return true;
}

// --- the state kept across a re-plug or a resume ---------------------------------------------

QList<int> CWorkSpace::DifferencesFrom(const EffectRecord& state) const {
    QList<int> ids;
    for (int id = 0; id < kParamCount; ++id) {
        if (id == kParamMicBoost || id == kParamAccompBoost) continue;
        if (state.values[size_t(id)] != m_current.values[size_t(id)]) ids.append(id);
    }
    return ids;
}

void CWorkSpace::CompareWithLastState(const EffectRecord& before, const uint8_t* reply) {
    // The state read names the effect number (standing for every effect parameter) and the values
    // outside effects; only those tell whether the card kept what it had when the link was lost.
    const EffectRecord lost = m_lostState.value_or(before);
    m_lostState.reset();
    const int frameLength = m_protocol ? m_protocol->GetFrameLength() : kFrameLength;
    bool kept = true;
    for (const ParamValue& t : ReadTriples(reply, 5, 6, frameLength)) {
        if (t.id >= kParamCount || t.id == kParamMicBoost || t.id == kParamAccompBoost) continue;
        if (lost.values[size_t(t.id)] != m_current.values[size_t(t.id)]) kept = false;
    }
    if (kept) {
        // The card still runs the effect as it was tuned then: the model shows that again, not
        // the stored effect the read stood for.
        Batch batch(*this, ChangeSource::kStateRead);
        for (const ParamDef& def : m_defs) {
            if (def.effect != 0) StoreValue(int(def.id), lost.values[size_t(def.id)]);
        }
        EffectRecord meta = lost;
        meta.values = m_current.values;
        m_current = meta;
    }
    // What differs now: all the user set, when the card forgot; what was set while it was away,
    // when it kept its state.
    const QList<int> ids = DifferencesFrom(before);
    if (ids.isEmpty()) {
        DismissLastState();
        return;
    }
    K9_TRACE("the card came back with %lld values other than the panel's",
             static_cast<long long>(ids.size()));
    if (m_settings.GetInt(QStringLiteral("Settings"), QStringLiteral("RestoreCardState"), 0) != 0 &&
        ReapplyState(before)) {
        DismissLastState();
        return;
    }
    m_keptState = before;
    m_outOfSync = ids;
    Q_EMIT StateOutOfSync(m_outOfSync);
}

bool CWorkSpace::ReapplyLastState() {
    if (!m_keptState) return false;
    if (!ReapplyState(*m_keptState)) return false;
    DismissLastState();
    return true;
}

void CWorkSpace::DismissLastState() {
    const bool had = !m_outOfSync.isEmpty();
    m_keptState.reset();
    m_outOfSync.clear();
    if (had) Q_EMIT StateOutOfSync({});
}

bool CWorkSpace::ReapplyState(const EffectRecord& state) {
    if (!IsReady() || m_protocol == nullptr) return false;
    Batch batch(*this);
    // Another of the card's effects: the card switches to it as stored first (the effect number
    // alone), and takes the tuning on top of it with the rest of the flush.
    const int effect = state.values[size_t(kParamEffectNumber)];
    bool switched = true;
    if (effect != Value(kParamEffectNumber) && effect >= 0 && effect < kCardEffectCount) {
        ApplyEffectRecord(m_cardEffects[size_t(effect)]);
        m_pending[kParamEffectNumber] = effect;
        switched = SendPending(kTargetRunning);
    }
    for (int id : DifferencesFrom(state)) {
        StoreValue(id, state.values[size_t(id)]);
        m_pending[id] = state.values[size_t(id)];
    }
    // The name, flags and file of the effect come back with it; the +10 dB switches stay off.
    EffectRecord meta = state;
    meta.values = m_current.values;
    m_current = meta;
    // Scale and key always travel together.
    if (m_pending.count(kParamScale) != 0 || m_pending.count(kParamKey) != 0) {
        m_pending[kParamScale] = Value(kParamScale);
        m_pending[kParamKey] = Value(kParamKey);
    }
    MarkRefresh();
    if (m_pending.empty()) return switched;
    // An effect the card does not hold (a user's own) goes whole, carried by the write.
    int target = kTargetRunning;
    if (Value(kParamEffectNumber) >= kCardEffectCount) {
        ClearPendingEffectParams();
        QueueEffectParams(m_current);
        target = kTargetRunCarried;
    }
    return SendPending(target) && switched;
}

std::optional<EffectRecord> CWorkSpace::SavedState() const {
    return ReadRecord<EffectRecord>(m_settings, kLastStatus, kCurrentEffect);
}

void CWorkSpace::ApplyFullState(const uint8_t* reply) {
    Batch batch(*this, ChangeSource::kStateRead);
    // The card's state replaces whatever was still waiting to be sent.
    m_pending.clear();
    const int frameLength = m_protocol ? m_protocol->GetFrameLength() : kFrameLength;
    for (const ParamValue& t : ReadTriples(reply, 5, 6, frameLength)) {
        if (t.id == kParamEffectNumber) {
            const int effect = t.value > kMaxCardEffectNumber ? 8 : t.value;
            ApplyEffectRecord(m_cardEffects[size_t(effect)]);
            if (HasViews()) {
                EventParamChanged event;
                event.values = {{kParamEffectNumber, effect}};
                FireSync(event);
            }
        } else if (t.id < kParamCount) {
            StoreValue(t.id, t.value);
            if (t.id == kParamMicVolume) ApplySideRules(t.id, t.value, Origin::kCard);
        }
    }
    for (int id : {kParamMicBoost, kParamAccompBoost}) StoreValue(id, 0);
}

bool CWorkSpace::CloseSession() {
    if (!WriteRecord(m_settings, kLastStatus, kCurrentEffect, m_current)) {
        K9_FAIL("the current effect was not saved");
    }
    if (m_synchronised) m_lostState = m_current;  // what the card held as the session ended
    m_synchronised = false;
    ++m_linkGeneration;
    ICommDeviceMgmt* mgmt = m_protocol ? m_protocol->GetDeviceMgmt() : nullptr;
    if (mgmt == nullptr) return false;
    if (m_worker != nullptr && PostSessionClose(mgmt)) return true;
    Frame reply{};
    return SendSession(mgmt, false, reply.data(), kCloseSessionTimeoutMs);
}

bool CWorkSpace::PostSessionClose(ICommDeviceMgmt* mgmt) {
    const bool posted = m_worker->Post(
        [mgmt] {
            Frame reply{};
            return SendSession(mgmt, false, reply.data(), kCloseSessionTimeoutMs);
        },
        this,
        [this](bool answered) {
            --m_sessionRequests;
            if (!answered) K9_TRACE("the card did not answer the end of the session");
            Q_EMIT SessionClosed(answered);
        },
        CCardWorker::AtStop::kRun);
    if (posted) ++m_sessionRequests;
    return posted;
}

bool CWorkSpace::EndSession() {
    if (IsReady() && !m_pending.empty()) {
        m_flushTimer.stop();
        if (!SendPending(kTargetRunning, true)) K9_FAIL("the last changes did not reach the card");
    }
    const bool closed = CloseSession();
    if (!closed) K9_TRACE("the card did not answer the end of the session");
    return closed;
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

    Batch batch(*this, ChangeSource::kCard);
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
        StoreValue(t.id, t.value);
        ApplySideRules(t.id, t.value, Origin::kCard);
        changed.values.emplace_back(t.id, t.value);
    }
    // The card may have changed what the refreshed controls show without naming it.
    MarkRefresh();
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
    Batch batch(*this, ChangeSource::kUser);
    StoreValue(id, value);
    // Without a synchronised card the model follows alone; the next state read replaces it.
    if (!IsReady()) return true;
    m_pending[id] = value;
    ApplySideRules(id, value, Origin::kProgram);
    ScheduleFlush();
    return true;
}

void CWorkSpace::ApplySideRules(int id, int value, Origin origin) {
    switch (id) {
        case kParamMicVolume:
            // Only a volume above 0 unmutes; the card does the same on its own, so it is not sent.
            if (value != 0) StoreValue(kParamMicMute, 0);
            break;
        case kParamOneKeyNoise: {
            // The level follows the switch in the model only.
            StoreValue(kParamNoiseLevel, value != 0 ? kNoiseLevelOn : kNoiseLevelOff);
            EventForbidNoiseReductionLevelParam forbid;
            forbid.on = value != 0;
            FireSync(forbid);
            if (origin == Origin::kProgram) {
                EventForbidOpreateWindow operate;
                FireSync(operate);
            }
            break;
        }
        case kParamMicBoost:
        case kParamAccompBoost:
        case kParamInternalPlayback:
        case kParamVocalRemoval:
        case kParamDucking:
            if (origin == Origin::kProgram) {
                EventForbidOpreateWindow operate;
                FireSync(operate);
            }
            break;
        case kParamScale:
            // Scale and key always travel together.
            if (origin == Origin::kProgram) m_pending[kParamKey] = Value(kParamKey);
            break;
        case kParamKey:
            if (origin == Origin::kProgram) m_pending[kParamScale] = Value(kParamScale);
            break;
        default:
            break;
    }
}

void CWorkSpace::OnControlChanged(int paramId, int value) {
    Batch batch(*this, ChangeSource::kUser);
    SetParam(paramId, value);
    if (IsEqBand(paramId)) {
        EventParamChanged event;
        event.values = {{paramId, value}};
        FireSync(event);
    }
}

bool CWorkSpace::SetParams(const std::vector<std::pair<int, int>>& values) {
    for (const auto& [id, value] : values) {
        if (id < 0 || id >= kParamCount || value < 0 || value > EffectRecord::kMaxRawValue) {
            K9_FAIL("refused parameter %d = %d", id, value);
            return false;
        }
    }
    Batch batch(*this, ChangeSource::kUser);
    const bool ready = IsReady();
    for (const auto& [id, value] : values) {
        if (Value(id) == value) continue;
        StoreValue(id, value);
        if (!ready) continue;
        m_pending[id] = value;
        ApplySideRules(id, value, Origin::kProgram);
    }
    if (ready && !m_pending.empty()) ScheduleFlush();
    return true;
}

bool CWorkSpace::RestoreTuning(const std::map<int, int>& values, const EffectRecord* identity) {
    Batch batch(*this, ChangeSource::kHistory);
    if (identity) {
        m_current.name = identity->name;
        m_current.unlisted = identity->unlisted;
        m_current.slot = identity->slot;
        m_current.fileFlag = identity->fileFlag;
        m_current.filePath = identity->filePath;
    }
    for (const auto& [id, value] : values) {
        if (id >= 0 && id < kParamCount && value >= 0 && value <= EffectRecord::kMaxRawValue)
            StoreValue(id, value);
    }
    if (values.count(kParamOneKeyNoise) != 0) {
        EventForbidNoiseReductionLevelParam forbid;
        forbid.on = Value(kParamOneKeyNoise) != 0;
        FireSync(forbid);
    }
    if (!IsReady()) return true;
    m_flushTimer.stop();
    if (values.count(kParamEffectNumber) != 0) {
        // The effect itself changes back: the card runs the whole restored effect rather than its
        // own stored copy, which may differ from what the user had.
        for (const auto& [id, value] : values) {
            if (!IsEffectParam(id)) m_pending[id] = value;
        }
        if (m_current.fileFlag != 0) {
            SendPending(kTargetRunning);
            return LoadEffectFile(m_current.FilePath(), kTargetRunning);
        }
        ClearPendingEffectParams();
        QueueEffectParams(m_current);
        return SendPending(kTargetRunCarried);
    }
    for (const auto& [id, value] : values) m_pending[id] = value;
    // Scale and key always travel together.
    if (m_pending.count(kParamScale) != 0 || m_pending.count(kParamKey) != 0) {
        m_pending[kParamScale] = Value(kParamScale);
        m_pending[kParamKey] = Value(kParamKey);
    }
    return SendPending(kTargetRunning);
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
    FlushRunning();
}

void CWorkSpace::OnFlushTimer() {
    m_flushTimer.stop();
    m_lastFlushMs = NowMs();
    FlushRunning();
}

CWorkSpace::FlushPlan CWorkSpace::PlanFlush(int target) const {
    FlushPlan plan;
    for (const auto& [id, value] : m_pending)
        (IsEffectParam(id) ? plan.effect : plan.plain).push_back({id, value});
    const int frameLength = m_protocol->GetFrameLength();
    if (!plan.plain.empty()) {
        plan.plainFrames = BuildParamPackets(CMD_SET_PARAMS, 0, std::nullopt, plan.plain, frameLength);
    }
    if (!plan.effect.empty()) {
        const bool onlyEffectNumber = plan.effect.size() == 1 && plan.effect[0].id == kParamEffectNumber;
        int lead = Value(kParamEffectNumber);
        if (target == kTargetRunning) {
            if (!onlyEffectNumber) lead |= kEffectBit;
        } else if (m_pending.count(kParamEffectNumber) != 0) {
            lead = m_pending.at(kParamEffectNumber);
        }
        std::vector<ParamValue> others;
        for (const ParamValue& v : plan.effect) {
            if (v.id != kParamEffectNumber) others.push_back(v);
        }
        plan.effectFrames = BuildParamPackets(CMD_SET_EFFECT_PARAMS, uint8_t(target),
                                              ParamValue{kParamEffectNumber, lead}, others, frameLength);
    }
    return plan;
}

void CWorkSpace::SendPlan(CNvAudioProtocol& protocol, FlushPlan& plan) {
    plan.plainSent = plan.plainFrames.empty() || protocol.SendFrames(plan.plainFrames);
    plan.effectSent = plan.effectFrames.empty() || protocol.SendFrames(plan.effectFrames);
}

bool CWorkSpace::FinishFlush(const FlushPlan& plan) {
    // Only acknowledged changes leave the queue (and only while nothing newer replaced them): a
    // failed part is sent again with the next flush.
    for (const auto& list :
         {std::make_pair(plan.plainSent, &plan.plain), std::make_pair(plan.effectSent, &plan.effect)}) {
        if (!list.first) continue;
        for (const ParamValue& v : *list.second) {
            auto it = m_pending.find(v.id);
            if (it != m_pending.end() && it->second == v.value) m_pending.erase(it);
        }
    }
    if (!plan.plainSent || !plan.effectSent) {
        K9_FAIL("parameter write failed (0x94 %s, 0x96 %s); %zu changes kept",
                plan.plainSent ? "ok" : "failed", plan.effectSent ? "ok" : "failed", m_pending.size());
    }
    return plan.plainSent && plan.effectSent;
}

bool CWorkSpace::FlushPending(int target) {
    if (m_pending.empty()) return true;
    if (m_protocol == nullptr) return false;
    FlushPlan plan = PlanFlush(target);
    SendPlan(*m_protocol, plan);
    const bool ok = FinishFlush(plan);
    NoteWriteOutcome(ok);
    return ok;
}

void CWorkSpace::NoteWriteOutcome(bool ok) {
    if (ok == !m_writesFailing) return;
    m_writesFailing = !ok;
    Q_EMIT WritesFailing(m_writesFailing);
}

void CWorkSpace::FlushRunning() {
    // One throttled write at a time; changes made meanwhile wait in the pending map and go out
    // together when the writes in flight are done.
    if (m_flushesInFlight > 0) {
        m_flushAgain = true;
        return;
    }
    SendPending(kTargetRunning);
}

bool CWorkSpace::SendPending(int target, bool runAtStop) {
    if (m_worker == nullptr) return FlushPending(target);
    if (m_pending.empty()) return true;
    if (m_protocol == nullptr) return false;
    // The plan is taken now, so a write posted after this one (an effect switch right after a knob
    // turn) reaches the card after it; the worker runs them in order.
    auto plan = std::make_shared<FlushPlan>(PlanFlush(target));
    CNvAudioProtocol* protocol = m_protocol;
    const bool posted = m_worker->Post(
        [protocol, plan] {
            SendPlan(*protocol, *plan);
            return plan->plainSent && plan->effectSent;
        },
        this,
        [this, plan, target, generation = m_linkGeneration](bool) { OnFlushDone(*plan, target, generation); },
        runAtStop ? CCardWorker::AtStop::kRun : CCardWorker::AtStop::kDrop);
    if (!posted) return FlushPending(target);
    ++m_flushesInFlight;
    return true;
}

void CWorkSpace::OnFlushDone(const FlushPlan& plan, int target, unsigned generation) {
    --m_flushesInFlight;
    const bool ok = FinishFlush(plan);
    // A write cut short by a removal or a close is told by the link's own overlay, not as a failure.
    if (generation == m_linkGeneration) NoteWriteOutcome(ok);
    if (m_flushesInFlight == 0 && m_flushAgain) {
        m_flushAgain = false;
        if (!m_pending.empty()) ScheduleFlush();
    }
    Q_EMIT FlushFinished(plan.plainSent && plan.effectSent, target);
}

bool CWorkSpace::HasViews() const {
    static const QMetaMethod notice = QMetaMethod::fromSignal(&CWorkSpace::ParamsChanged);
    return isSignalConnected(notice);
}

bool CWorkSpace::RefreshControls() {
    if (!HasViews()) return false;
    Batch batch(*this, ChangeSource::kUser);
    MarkRefresh();
    EventParamChanged event;
    for (int id = kParamEqFirst; id <= kParamEqLast; ++id) event.values.emplace_back(id, Value(id));
    FireSync(event);
    return true;
}

void CWorkSpace::MarkRefresh() {
    for (const ParamDef& def : m_defs) {
        if (def.refresh != 0) m_changed.insert(int(def.id));
    }
}

void CWorkSpace::StoreValue(int id, int value) {
    int& slot = m_current.values[size_t(id)];
    if (slot != value) m_changed.insert(id);
    slot = value;
}

CWorkSpace::Batch::~Batch() {
    if (--m_ws.m_batchDepth == 0) m_ws.PublishChanges();
}

void CWorkSpace::PublishChanges() {
    if (!(m_batchBefore == m_current)) {
        // Copied: a receiver may start another batch, which replaces the member.
        const EffectRecord before = m_batchBefore;
        Q_EMIT StateChanged(m_batchSource, before);
    }
    if (m_changed.empty()) return;
    const QList<int> ids(m_changed.begin(), m_changed.end());
    m_changed.clear();
    Q_EMIT ParamsChanged(ids);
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
