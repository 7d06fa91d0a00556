// CWorkSpace: the link to the card: sessions and state reads, the state kept across a re-plug or
// a resume, and the frames the card sends on its own.
#include "core/base/Log.h"
#include "core/device/CardWorker.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/device/ICommunicateDevice.h"
#include "core/device/NvAudioProtocol.h"
#include "core/device/VidPid.h"
#include "core/model/ParamPackets.h"
#include "core/model/WorkSpace.h"
#include "core/model/WorkSpaceRecords.h"

namespace k9 {

using namespace ws;

namespace {

constexpr int kSessionAttempts = 3;
constexpr int kReadStateTimeoutMs = 1000;
constexpr int kCloseSessionTimeoutMs = 500;

}  // namespace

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

bool CWorkSpace::GreetCard(std::function<bool()> then) {
    if (m_worker == nullptr || m_protocol == nullptr || m_protocol->GreetsOnAttach()) return then();
    if (PostGreeting(then)) return true;
    m_protocol->Greet();  // the worker is stopping: greet here rather than not at all
    return then();
}

bool CWorkSpace::PostGreeting(const std::function<bool()>& then) {
    CNvAudioProtocol* protocol = m_protocol;
    const unsigned generation = m_linkGeneration;
    const bool posted = m_worker->Post([protocol] { return protocol->Greet(); }, this,
                                       [this, then, generation](bool answered) {
                                           --m_sessionRequests;
                                           // The card it greeted has gone, or its session ended.
                                           if (generation != m_linkGeneration) return;
                                           if (!answered) K9_TRACE("the card did not answer the greeting");
                                           then();
                                       });
    if (posted) ++m_sessionRequests;
    return posted;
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

}  // namespace k9
