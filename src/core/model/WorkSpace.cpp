/*
 * Holds the state of the card's 44 parameters and keeps the card and the listeners in step. Every
 * change runs inside a Batch: StoreValue collects the changed ids, and when the outermost Batch
 * ends PublishChanges emits StateChanged with the state before the batch and ParamsChanged with
 * the ids. Values meant for the card wait in m_pending. ScheduleFlush sends them at once or arms a
 * throttling timer, PlanFlush splits them into plain and effect frames, and the worker or a direct
 * send writes them. Only acknowledged values leave the queue.
 */
#include "core/model/WorkSpace.h"

#include <QFileInfo>
#include <QMetaMethod>

#include "core/base/Log.h"
#include "core/base/NotifyCenter.h"
#include "core/device/CardWorker.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/ParamPackets.h"
#include "core/model/WorkSpaceRecords.h"

namespace k9 {

using namespace ws;

namespace {

constexpr int kNoiseLevelOn = 70;  // noise reduction level while one-key noise reduction is on
constexpr int kNoiseLevelOff = 30;

// The ten EQ bands, ids 15 to 24 inclusive.
bool IsEqBand(int id) { return id >= kParamEqFirst && id <= kParamEqLast; }

}  // namespace

CWorkSpace::CWorkSpace(CNvAudioProtocol* protocol, DeviceMgmtSource deviceMgmt, const QString& settingsPath,
                       QObject* parent)
    : QObject(parent),
      m_protocol(protocol),
      m_deviceMgmtSource(std::move(deviceMgmt)),
      m_settings(settingsPath) {
    // Without a device management source m_mgmt stays null.
    m_mgmt = m_deviceMgmtSource ? m_deviceMgmtSource() : nullptr;
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &CWorkSpace::OnFlushTimer);

    m_defs.assign(ParamTable().begin(), ParamTable().end());
    for (const ParamDef& def : m_defs) m_current.values[def.id] = def.initial;
    for (const ParamGroup& g : GroupTable()) {
        Group group{QString::fromUtf8(g.name), {}};
        // Groups hold pointers into m_defs, so m_defs must not be resized afterwards; ids index it
        // directly because the table is in id order.
        for (int i = 0; i < g.count; ++i) group.params.push_back(&m_defs[size_t(g.ids[size_t(i)])]);
        m_groups.push_back(std::move(group));
    }
    m_cardEffects = BuiltinEffects();
    for (int g = 0; g < kGroupCount; ++g) m_presets[size_t(g)] = BuiltinPresets(g);
    // Must follow the copies above: it overwrites card custom effects and appends custom presets
    // after the built-in lists.
    LoadSettings();

    NotifyCenter::Instance().Subscribe<EventRecvData>(
        this, [this](const EventRecvData& event) { OnRecvDataEvent(event); });
}

CWorkSpace::~CWorkSpace() { NotifyCenter::Instance().Unsubscribe(this); }

void CWorkSpace::LoadSettings() {
    LoadCustomPresets();
    // A saved current state wins; otherwise the state is built-in record 0.
    if (auto state = ReadRecord<EffectRecord>(m_settings, kLastStatus, kCurrentEffect)) {
        m_current = *state;
    } else {
        m_current = BuiltinEffects()[0];
    }
    LoadCustomEffects();
    LoadDownloadedEffects();
}

void CWorkSpace::LoadCustomPresets() {
    // Groups 1 to 3 get four slots each under keys such as "2_3", appended after the built-in
    // presets; a missing or damaged record still takes its slot as an empty preset, so slot
    // indices stay fixed.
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
        // Only readable records replace the factory contents of the three card custom slots.
        if (auto effect = ReadRecord<EffectRecord>(m_settings, kDeviceCustomEffect, QString::number(s))) {
            m_cardEffects[size_t(kFirstCardCustomEffect + s)] = *effect;
        }
    }
    m_myEffects.clear();
    for (int s = 0; s < kMyEffectCount; ++s) {
        auto effect = ReadRecord<EffectRecord>(m_settings, kMyCustomEffect, QString::number(s));
        // There are always twelve entries; an unreadable slot becomes EffectRecord::Empty().
        m_myEffects.push_back(effect.value_or(EffectRecord::Empty()));
    }
}

void CWorkSpace::LoadDownloadedEffects() {
    m_downloaded.clear();
    const int count = m_settings.GetInt(kDownloadEffect, kCount, 0);
    for (int i = 0; i < count; ++i) {
        auto record = ReadRecord<CloudEffectRecord>(m_settings, kDownloadEffect, QString::number(i));
        // An entry whose file no longer exists is left out, so later entries move down against the
        // saved numbering.
        if (record && QFileInfo::exists(record->Location())) m_downloaded.push_back(*record);
    }
}

// --- parameter changes -----------------------------------------------------------------------

int CWorkSpace::Value(int id) const { return id >= 0 && id < kParamCount ? m_current.values[size_t(id)] : 0; }

bool CWorkSpace::SetParam(int id, int value) {
    // An id outside 0…43 or a value outside 0…kMaxRawValue is logged and refused, with no change.
    if (id < 0 || id >= kParamCount || value < 0 || value > EffectRecord::kMaxRawValue) {
        K9_FAIL("refused parameter %d = %d", id, value);
        return false;
    }
    // An unchanged value returns true without opening a batch, so no notice goes out.
    if (m_current.values[size_t(id)] == value) return true;
    // The batch publishes when it goes out of scope, after the side rules have run, so one
    // StateChanged covers their stores too.
    Batch batch(*this, ChangeSource::kUser);
    StoreValue(id, value);
    // Without a synchronised card the model follows alone; the next state read replaces it.
    if (!IsReady()) return true;
    m_pending[id] = value;
    ApplySideRules(id, value, Origin::kProgram);
    ScheduleFlush();
    return true;
}

// Runs after the new value is stored. With Origin::kProgram it also queues the partner of scale or
// key and fires EventForbidOpreateWindow; other origins only adjust the model and send the
// noise-level event.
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
    // SetParam's own Batch nests inside this one, so a single notice covers the change.
    Batch batch(*this, ChangeSource::kUser);
    SetParam(paramId, value);
    // EQ bands also go out as EventParamChanged.
    if (IsEqBand(paramId)) {
        EventParamChanged event;
        event.values = {{paramId, value}};
        FireSync(event);
    }
}

bool CWorkSpace::SetParams(const std::vector<std::pair<int, int>>& values) {
    // Every pair is checked before any is stored, so one bad pair rejects the whole list with no
    // change.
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
    // One flush for the whole list.
    if (ready && !m_pending.empty()) ScheduleFlush();
    return true;
}

bool CWorkSpace::RestoreTuning(const std::map<int, int>& values, const EffectRecord* identity) {
    // The kHistory source keeps the history from recording this batch as a new step.
    Batch batch(*this, ChangeSource::kHistory);
    if (identity) {
        m_current.name = identity->name;
        m_current.unlisted = identity->unlisted;
        m_current.slot = identity->slot;
        m_current.fileFlag = identity->fileFlag;
        m_current.filePath = identity->filePath;
    }
    for (const auto& [id, value] : values) {
        // Invalid pairs are skipped, not refused.
        if (id >= 0 && id < kParamCount && value >= 0 && value <= EffectRecord::kMaxRawValue)
            StoreValue(id, value);
    }
    if (values.count(kParamOneKeyNoise) != 0) {
        EventForbidNoiseReductionLevelParam forbid;
        forbid.on = Value(kParamOneKeyNoise) != 0;
        FireSync(forbid);
    }
    if (!IsReady()) return true;
    // A timed flush is cancelled because this path sends at once.
    m_flushTimer.stop();
    if (values.count(kParamEffectNumber) != 0) {
        // The effect itself changes back: the card runs the whole restored effect rather than its
        // own stored copy, which may differ from what the user had.
        for (const auto& [id, value] : values) {
            // Only non-effect values are queued here; effect values go out with the whole effect
            // below.
            if (!IsEffectParam(id)) m_pending[id] = value;
        }
        if (m_current.fileFlag != 0) {
            // For an effect kept in a file, the plain part goes first and the file is then loaded
            // as the running effect.
            SendPending(kTargetRunning);
            return LoadEffectFile(m_current.FilePath(), kTargetRunning);
        }
        // Otherwise the queued effect values are replaced by every effect parameter of m_current
        // and sent with kTargetRunCarried.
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
    // A steady clock, so changes to the wall clock do not disturb throttling.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CWorkSpace::SetFlushScheduler(int mode, int intervalMs) {
    m_flushMode = mode;
    // A negative interval becomes 0; in mode 0 every change is then sent at once.
    m_flushIntervalMs = std::max(0, intervalMs);
}

void CWorkSpace::ScheduleFlush() {
    if (m_flushSuspended) return;
    const int64_t now = NowMs();
    // Any mode other than 0 always uses the timer. Mode 0 sends at once unless the last send was
    // less than one interval ago.
    if (m_flushMode != 0 || (m_lastFlushMs && now - *m_lastFlushMs < m_flushIntervalMs)) {
        ArmFlushTimer(now);
        return;
    }
    m_flushTimer.stop();
    // The send time is noted before sending, so a change arriving during the send is throttled
    // against it.
    m_lastFlushMs = now;
    FlushRunning();
}

// The timer is due one interval after the latest change. A drag asks at every step; moving the
// due time is cheaper than restarting the timer each time, and the timer, when it fires early,
// sets itself again for what is left.
void CWorkSpace::ArmFlushTimer(int64_t now) {
    m_flushDueMs = now + m_flushIntervalMs;
    if (!m_flushTimer.isActive()) m_flushTimer.start(m_flushIntervalMs);
}

void CWorkSpace::OnFlushTimer() {
    const int64_t now = NowMs();
    // With a 50 ms interval, a change at 1030 after a send at 1000 is due at 1080. Another change
    // at 1060 moves the due time to 1110; the timer fires at 1080 and restarts for the 30 ms left.
    if (now < m_flushDueMs) {
        m_flushTimer.start(int(m_flushDueMs - now));
        return;
    }
    m_flushTimer.stop();
    m_lastFlushMs = now;
    FlushRunning();
}

CWorkSpace::FlushPlan CWorkSpace::PlanFlush(int target) const {
    FlushPlan plan;
    // Each queued value goes into the effect list or the plain list.
    for (const auto& [id, value] : m_pending)
        (IsEffectParam(id) ? plan.effect : plan.plain).push_back({id, value});
    const int frameLength = m_protocol->GetFrameLength();
    if (!plan.plain.empty()) {
        plan.plainFrames = BuildParamPackets(CMD_SET_PARAMS, 0, std::nullopt, plan.plain, frameLength);
    }
    if (!plan.effect.empty()) {
        const bool onlyEffectNumber = plan.effect.size() == 1 && plan.effect[0].id == kParamEffectNumber;
        // The effect number always leads the effect frames.
        int lead = Value(kParamEffectNumber);
        if (target == kTargetRunning) {
            // For the running target, kEffectBit is set on the lead unless the effect number is
            // the only effect value.
            if (!onlyEffectNumber) lead |= kEffectBit;
        } else if (m_pending.count(kParamEffectNumber) != 0) {
            // For other targets a queued effect number replaces the current one.
            lead = m_pending.at(kParamEffectNumber);
        }
        std::vector<ParamValue> others;
        for (const ParamValue& v : plan.effect) {
            // The effect number is left out here because it already travels as the lead.
            if (v.id != kParamEffectNumber) others.push_back(v);
        }
        plan.effectFrames = BuildParamPackets(CMD_SET_EFFECT_PARAMS, uint8_t(target),
                                              ParamValue{kParamEffectNumber, lead}, others, frameLength);
    }
    return plan;
}

void CWorkSpace::SendPlan(CNvAudioProtocol& protocol, FlushPlan& plan) {
    // An empty part counts as sent.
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
            // A value replaced in the meantime stays queued: if 35 was sent while the queue now
            // holds 40, 40 goes out with the next flush.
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
    // An empty queue succeeds without a write; without a protocol the queue is kept and the call
    // fails.
    if (m_pending.empty()) return true;
    if (m_protocol == nullptr) return false;
    FlushPlan plan = PlanFlush(target);
    SendPlan(*m_protocol, plan);
    const bool ok = FinishFlush(plan);
    NoteWriteOutcome(ok);
    return ok;
}

void CWorkSpace::NoteWriteOutcome(bool ok) {
    // Emitted only on a change: a failure after a success emits true, and a second failure emits
    // nothing.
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
    // Without a worker the write happens here, synchronously.
    if (m_worker == nullptr) return FlushPending(target);
    if (m_pending.empty()) return true;
    if (m_protocol == nullptr) return false;
    // The plan is taken now, so a write posted after this one (an effect switch right after a knob
    // turn) reaches the card after it; the worker runs them in order.
    auto plan = std::make_shared<FlushPlan>(PlanFlush(target));
    CNvAudioProtocol* protocol = m_protocol;
    // At worker stop the job is dropped unless runAtStop asks for it to run.
    const bool posted = m_worker->Post(
        [protocol, plan] {
            SendPlan(*protocol, *plan);
            return plan->plainSent && plan->effectSent;
        },
        this,
        [this, plan, target, generation = m_linkGeneration](bool) { OnFlushDone(*plan, target, generation); },
        runAtStop ? CCardWorker::AtStop::kRun : CCardWorker::AtStop::kDrop);
    // If the worker refuses the job, the write happens here and the in-flight count is not raised.
    if (!posted) return FlushPending(target);
    ++m_flushesInFlight;
    return true;
}

void CWorkSpace::OnFlushDone(const FlushPlan& plan, int target, unsigned generation) {
    --m_flushesInFlight;
    const bool ok = FinishFlush(plan);
    // A write cut short by a removal or a close is told by the link's own overlay, not as a failure.
    if (generation == m_linkGeneration) NoteWriteOutcome(ok);
    // Changes that waited go out only after the last write in flight has returned, and through
    // ScheduleFlush, so throttling still applies.
    if (m_flushesInFlight == 0 && m_flushAgain) {
        m_flushAgain = false;
        if (!m_pending.empty()) ScheduleFlush();
    }
    // Emitted for every finished write, even one from an earlier link.
    Q_EMIT FlushFinished(plan.plainSent && plan.effectSent, target);
}

bool CWorkSpace::HasViews() const {
    // A connection to ParamsChanged counts as a view; the method is looked up once.
    static const QMetaMethod notice = QMetaMethod::fromSignal(&CWorkSpace::ParamsChanged);
    return isSignalConnected(notice);
}

bool CWorkSpace::RefreshControls() {
    // With no receiver there is nothing to refresh.
    if (!HasViews()) return false;
    Batch batch(*this, ChangeSource::kUser);
    // Marks the refresh parameters as changed even though their values stay the same, so
    // ParamsChanged names them; StoreValue would not.
    MarkRefresh();
    EventParamChanged event;
    // The ten EQ bands go out with their current values.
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
    // Only a real change is noted; the write itself happens either way.
    if (slot != value) m_changed.insert(id);
    slot = value;
}

CWorkSpace::Batch::~Batch() {
    // Only the outermost Batch publishes; nested ones only lower the depth.
    if (--m_ws.m_batchDepth == 0) m_ws.PublishChanges();
}

void CWorkSpace::PublishChanges() {
    // StateChanged needs a real difference from the batch's starting state, while ParamsChanged
    // can fire alone for ids marked by MarkRefresh.
    if (!(m_batchBefore == m_current)) {
        // Copied: a receiver may start another batch, which replaces the member.
        const EffectRecord before = m_batchBefore;
        Q_EMIT StateChanged(m_batchSource, before);
    }
    if (m_changed.empty()) return;
    const QList<int> ids(m_changed.begin(), m_changed.end());
    // Cleared before the signal, so changes made by a receiver collect in a fresh set.
    m_changed.clear();
    Q_EMIT ParamsChanged(ids);
}

void CWorkSpace::FireSync(EventArgs& event) {
    // With no sender set, the event is not fired.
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
