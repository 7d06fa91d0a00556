#pragma once
// CWorkSpace: the program's model of the card. It holds the current value of every parameter,
// reads the card's state when a card is connected, applies the changes the card reports on its
// own, turns changes made in the program into parameter writes (collected, throttled, packed into
// 0x94 / 0x96 frames), keeps the effects and presets with their settings sections, and loads
// effect files into the card.
//
// Parameters flow one way: views ask for a change (SetParam / OnControlChanged) and nothing else;
// every side rule (mute, noise reduction level, scale with key, the forbid events) is applied in
// ApplySideRules; after each batch (a user change, a 0x9E frame, a state read, an effect or preset
// switch, a refresh) one ParamsChanged notice names the ids whose values changed, and the views pull
// the values they show with Value(). The workspace knows no control ids.
//
// Threads: UI thread only (control events, timers, the queued EventRecvData). Without a card
// worker each write blocks the calling thread while the device manager waits (up to 3 × 1500 ms
// per packet); with one, writes are posted and answered by a queued call. No lock.
//
// Events go through NotifyCenter only while an event sender is set (the main window, or k9ctl's
// own object): EventParamChanged, EventForbidNoiseReductionLevelParam, EventForbidOpreateWindow and
// EventVolumeRecvData synchronously; EventDeviceChanged and EventClearPresetBtnStatu queued.
//
// Settings sections: "LastStatus"/"CurrentEffect", "CustomPreset", "DeviceCustomEffect",
// "MyCustomEffect", "DownloadEffect". Damaged records are ignored when loading.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/base/Events.h"
#include "core/base/ProfileFile.h"
#include "core/device/DeviceCommands.h"
#include "core/model/ChangeSource.h"
#include "core/model/CloudEffectRecord.h"
#include "core/model/EffectFile.h"
#include "core/model/EffectRecord.h"
#include "core/model/ParamPackets.h"
#include "core/model/ParamTable.h"
#include "core/model/PresetRecord.h"

namespace k9 {

class CCardWorker;
class CNvAudioProtocol;
class ICommDeviceMgmt;

class CWorkSpace : public QObject {
    Q_OBJECT
  public:
    // Where the application's device manager is found (null while none exists).
    using DeviceMgmtSource = std::function<ICommDeviceMgmt*()>;

    struct Group {
        QString name;
        std::vector<const ParamDef*> params;  // into Definitions()
    };

    enum class EffectKind : int {
        kCard = 0,  // the card's custom effect 1…3 (slot 0…2)
        kMine = 1,  // the user's custom effect on the computer (slot 0…11)
    };

    // `protocol` (not owned) must outlive the workspace. Reads the settings file at
    // `settingsPath` (absent or unreadable: built-in effect 0 is the current state) and subscribes
    // to EventRecvData.
    CWorkSpace(CNvAudioProtocol* protocol, DeviceMgmtSource deviceMgmt, const QString& settingsPath,
               QObject* parent = nullptr);
    ~CWorkSpace() override;
    CWorkSpace(const CWorkSpace&) = delete;
    CWorkSpace& operator=(const CWorkSpace&) = delete;

    // --- wiring -------------------------------------------------------------------------------
    // Events are raised only while a sender is set (not owned; cleared when it is destroyed).
    void SetEventSender(QObject* sender) { m_eventSender = sender; }
    QObject* EventSender() const { return m_eventSender; }
    // The worker the writes run on (not owned; null: they run on the calling thread). With a worker
    // the throttled writes, effect and preset switches and saves into a card slot only post their
    // frames and return; the calling thread never waits for the card and FlushFinished tells the
    // outcome of each write.
    void SetCardWorker(CCardWorker* worker) { m_worker = worker; }
    bool HasCardWorker() const { return m_worker != nullptr; }
    bool IsFlushInFlight() const { return m_flushesInFlight > 0; }
    // True from a write the card did not take until the next one it takes (or the card goes).
    bool AreWritesFailing() const { return m_writesFailing; }
    // True while a view follows ParamsChanged.
    bool HasViews() const;

    // --- link to the card ---------------------------------------------------------------------
    // A device manager, the synchronised flag, and the manager reports the card connected.
    bool IsReady() const;
    bool IsSynchronised() const { return m_synchronised; }
    bool HasSession() const { return m_session; }
    // After a removal (clears the synchronised flag) or an arrival (reads the state); then
    // EventDeviceChanged (queued; with a card worker once the state read has been answered).
    void OnDeviceChanged(bool removed);
    // The greeting of a card just opened (the protocol's Greet), then `then`. With a card worker
    // and a protocol that leaves the greeting to its connector, the greeting is posted and `then`
    // runs with its answer (whatever the card said), unless a removal or a close came first; true
    // means posted and the greeting counts as a session request in flight. Otherwise the protocol
    // greeted as it was attached and `then` runs now; its result is returned.
    bool GreetCard(std::function<bool()> then);
    // Opens the session (0x90, 3 × 1000 ms) and applies the card's state. True when synchronised.
    // With a card worker the request is posted and true means posted: StateAnswered tells the outcome
    // and EventDeviceChanged (queued) follows it, so the views look at the link again.
    bool ReadDeviceState();
    // Session requests (open or close) posted to the card worker and not answered yet.
    bool IsSessionRequestInFlight() const { return m_sessionRequests > 0; }
    // Applies a 0x91 reply: the effect number selects a card effect (numbers above 9 read as 8),
    // the other values are stored and shown; then the two +10 dB switches are set to 0.
    void ApplyFullState(const uint8_t* reply);
    // Saves the current state to "LastStatus"/"CurrentEffect", clears the synchronised flag and
    // closes the session (0x90 with byte 4 = 0, 3 × 500 ms). True when the card answered; with a
    // card worker true once posted, and SessionClosed tells the answer. A posted close still
    // reaches the card when the worker stops right after.
    bool CloseSession();
    // The end of the window's or the system's session: the changes still waiting for the throttled
    // write go out first (they would be lost with the session), then CloseSession. With a card
    // worker both are posted in that order and nothing waits.
    bool EndSession();
    // The EventRecvData handler: 0x9E (values changed on the card) and 0x1F (levels).
    void OnRecvDataEvent(const EventRecvData& event);

    // --- the state kept across a re-plug or a resume ------------------------------------------
    // A card that was unplugged or slept may come back with other values (a card that forgot goes
    // back to its factory state). After the first synchronisation, every later state read compares
    // the card with what the model held before it (what the user last set, changes made while no
    // card was there included). The read names only the effect number and the values outside
    // effects: when those are what the card had as it went, the card kept its state and the model
    // keeps the effect's tuning. When anything differs the model shows the card, the earlier state
    // is kept to be re-applied, and StateOutOfSync names the differing ids; with "Settings"/
    // "RestoreCardState" = 1 it is re-applied at once instead. While an offer stands, later reads
    // compare with the state it keeps.
    const QList<int>& OutOfSync() const { return m_outOfSync; }
    // Sends the kept state back to the card (ReapplyState) and ends the
    // offer. False (the offer stays) when nothing is kept or the card is not ready.
    bool ReapplyLastState();
    // Ends the offer without sending anything.
    void DismissLastState();
    // The ids whose values differ between `state` and the model; the two +10 dB switches, which
    // every state read clears, do not count.
    QList<int> DifferencesFrom(const EffectRecord& state) const;
    // Makes `state` the current effect again and sends it in one flush (on the card worker when
    // there is one): the switch to its effect when the card runs another (0x96 with the effect
    // number alone), then every value that differs, packed as usual. False when the card is not
    // ready or a write failed.
    bool ReapplyState(const EffectRecord& state);
    // "LastStatus"/"CurrentEffect" as the settings file holds it now.
    std::optional<EffectRecord> SavedState() const;

    // --- parameter changes --------------------------------------------------------------------
    // Changes one parameter from the program, with its side rules (mute, one-key noise reduction,
    // the forbid events, scale and key travelling together), and schedules a flush when ready.
    // False (nothing changes) for an id outside 0…43 or a value that is not a 12-bit raw value;
    // ranges are the caller's business (the effect number carries values above its range).
    bool SetParam(int id, int value);
    // A bound control moved: SetParam, and for an equaliser band EventParamChanged.
    void OnControlChanged(int paramId, int value);
    // Several parameters changed together by the user (an EQ import): one batch, one change
    // notice, one scheduled flush. False (nothing changes) when any id or value is refused.
    bool SetParams(const std::vector<std::pair<int, int>>& values);
    // Puts values back for an undo or redo: one batch of source kHistory that stores `values` and,
    // with `identity`, the current effect's name, flags, slot and file path, then sends them in one
    // flush, bypassing the throttle. A restore that changes the effect number makes the card run
    // the complete restored effect (target 4), or loads the effect file again when the restored
    // effect is one. Nothing is sent while the card is not ready.
    bool RestoreTuning(const std::map<int, int>& values, const EffectRecord* identity);
    // Saves the current state as the card's custom effect `slot` (0…2) and stores it in the card's
    // slot: the effect number carries the computer's mark (0x40) and goes to target slot + 1.
    // False when the record could not be saved or the card did not take it; with a card worker
    // true once the write is posted, and FlushFinished(ok, slot + 1) tells the card's answer.
    bool SaveEffectToCard(int slot, const QString& name);
    int Value(int id) const;

    // --- flush scheduler ----------------------------------------------------------------------
    // mode 0: throttle (the first change of a quiet period goes out at once, later ones together
    // when the interval has passed); other modes restart the timer on every change. With an
    // interval of 0 (the state before this is called) every change is flushed at once.
    void SetFlushScheduler(int mode, int intervalMs);
    // While suspended nothing is flushed by SetParam; call FlushPending yourself.
    void SuspendFlush(bool suspended) { m_flushSuspended = suspended; }
    void ScheduleFlush();
    void OnFlushTimer();
    // Packs the pending changes into 0x94 (non-effect parameters) and 0x96 (effect parameters,
    // parameter 4 first in every packet, `target` in byte 3) packets and sends them. Changes stay
    // pending until their packets were acknowledged. True when everything went through.
    bool FlushPending(int target = kTargetRunning);
    const std::map<int, int>& PendingChanges() const { return m_pending; }

    // Names every parameter with the refresh flag in the next change notice, so the views show the
    // model again, and raises EventParamChanged with the equaliser values. False (nothing done)
    // while no view follows the notices.
    bool RefreshControls();

    // --- effects and presets ------------------------------------------------------------------
    // Clears the pending effect-parameter changes and copies the record's name, flags, slot, file
    // path and effect-parameter values into the current state.
    void ApplyEffectRecord(const EffectRecord& record);
    bool UseCardEffect(int n);
    bool UseMyCustomEffect(int n);
    bool SendCurrentEffect();
    bool SendEffectValues(int target, const EffectRecord& record);
    bool ApplyPreset(int group, int index);
    bool ApplyGroupFromEffect(int effect, int group);
    bool ApplyGroupFromStore(int group, const QString& key);
    bool SaveCustomPreset(const QString& name, int group, int slot);
    bool SaveCustomEffect(EffectKind kind, int slot, const QString& name);
    void ResetCardCustomEffect(int n);

    // --- effect files -------------------------------------------------------------------------
    // Reads the file, applies its parameter values to the model and starts the upload (bulk-send
    // worker; progress and result go to the protocol's bulk receiver as message 1125). False with
    // nothing sent and the model unchanged when the file cannot be read or is refused, the target
    // is outside 0…3, or an upload is still running. The reason is in LastError().
    bool LoadEffectFile(const QString& path, int target);
    // Makes a loaded file the current effect (effect number 164, file flag, path, name).
    void SetEffectFile(const QString& name, const QString& path);
    const EffectFileHeader& LastEffectFileHeader() const { return m_effectFileHeader; }
    const QString& LastError() const { return m_lastError; }

    // --- downloaded cloud effects -------------------------------------------------------------
    // Appends the record and writes it under "DownloadEffect" with the new "count".
    bool AddDownloadedEffect(const CloudEffectRecord& record);
    // The cloud list: the effects the cloud service offered last (never stored).
    void SetCloudEffects(std::vector<CloudEffectRecord> list) { m_cloudEffects = std::move(list); }
    const std::vector<CloudEffectRecord>& CloudEffects() const { return m_cloudEffects; }

    // --- read access --------------------------------------------------------------------------
    const EffectRecord& CurrentState() const { return m_current; }
    const std::vector<ParamDef>& Definitions() const { return m_defs; }
    const std::vector<Group>& Groups() const { return m_groups; }
    const std::vector<EffectRecord>& CardEffects() const { return m_cardEffects; }
    const std::vector<EffectRecord>& MyCustomEffects() const { return m_myEffects; }
    const std::vector<CloudEffectRecord>& DownloadedEffects() const { return m_downloaded; }
    const std::vector<PresetRecord>& PresetList(int group) const;
    ProfileFile& Settings() { return m_settings; }
    ICommDeviceMgmt* DeviceMgmt() const { return m_mgmt; }

  Q_SIGNALS:
    // One per batch: the ids (ascending) whose values changed or that a refresh names again.
    void ParamsChanged(const QList<int>& ids);
    // A write that ran on the card worker has been answered (or has failed); `target` is the
    // 0x96 target it was sent for (kTargetRunning, a card slot 1…3, kTargetRunCarried).
    void FlushFinished(bool ok, int target);
    // Once when writes start failing (a write the connected card did not take) and once when they
    // stop (a write went through, or the card was removed): a view tells the user once per streak
    // rather than once per knob step.
    void WritesFailing(bool failing);
    // After each batch that changed the current state (values, name, flags, slot or file), before
    // ParamsChanged: where the batch came from and the state before it (CurrentState() is after).
    void StateChanged(k9::ChangeSource source, const k9::EffectRecord& before);
    // A card was removed, or a card's state was read for a new session.
    void CardChanged();
    // A state read that ran on the card worker has been answered and applied (ok: synchronised).
    void StateAnswered(bool ok);
    // A session close that ran on the card worker has been answered (or has timed out).
    void SessionClosed(bool ok);
    // The card's state differs from the one the user last set (`ids`), or (empty) no longer does.
    void StateOutOfSync(const QList<int>& ids);

  private:
    // Open while one batch of changes is applied; the outermost one publishes the notice.
    class Batch {
      public:
        // The outermost batch names the source and keeps the state it started from.
        explicit Batch(CWorkSpace& ws, ChangeSource source = ChangeSource::kUser) : m_ws(ws) {
            if (m_ws.m_batchDepth++ == 0) {
                m_ws.m_batchSource = source;
                m_ws.m_batchBefore = m_ws.m_current;
            }
        }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        CWorkSpace& m_ws;
    };
    enum class Origin { kProgram, kCard };
    // The rules that travel with a change of `id` to `value` (already stored).
    void ApplySideRules(int id, int value, Origin origin);
    void MarkRefresh();
    // The frames of one flush and which of its parts the card acknowledged.
    struct FlushPlan {
        std::vector<ParamValue> plain, effect;
        FrameList plainFrames, effectFrames;
        bool plainSent = false;
        bool effectSent = false;
    };
    FlushPlan PlanFlush(int target) const;
    static void SendPlan(CNvAudioProtocol& protocol, FlushPlan& plan);
    bool FinishFlush(const FlushPlan& plan);
    // The throttled flush to the running effect: on the card worker when there is one.
    void FlushRunning();
    // FlushPending on the card worker when there is one (true: posted), else on this thread.
    bool SendPending(int target, bool runAtStop = false);
    void OnFlushDone(const FlushPlan& plan, int target, unsigned generation);
    void NoteWriteOutcome(bool ok);
    void PublishChanges();
    // After a state read (`reply`, the 0x91 frame): compares the card with `before` and keeps,
    // re-applies or drops the offer.
    void CompareWithLastState(const EffectRecord& before, const uint8_t* reply);
    void LoadSettings();
    void LoadCustomPresets();
    void LoadCustomEffects();
    void LoadDownloadedEffects();
    void StoreValue(int id, int value);
    void ClearPendingEffectParams();
    void QueueEffectParams(const EffectRecord& record);
    static bool SendSession(ICommDeviceMgmt* mgmt, bool open, uint8_t* reply, int timeoutMs);
    bool IsCardDevice() const;
    // Takes the card's answer to the session request (`answered`: it came).
    bool TakeStateReply(bool answered, const uint8_t* reply);
    enum class StateRead { kFailed, kDone, kPosted };
    StateRead StartStateRead();
    bool PostStateRead();
    bool PostSessionClose(ICommDeviceMgmt* mgmt);
    bool PostGreeting(const std::function<bool()>& then);
    void FireSync(EventArgs& event);
    void FireQueued(std::unique_ptr<EventArgs> event);
    bool IsEffectParam(int id) const { return m_defs[size_t(id)].effect != 0; }
    static int64_t NowMs();
    void ArmFlushTimer(int64_t now);

    CNvAudioProtocol* m_protocol;
    DeviceMgmtSource m_deviceMgmtSource;
    ICommDeviceMgmt* m_mgmt = nullptr;
    QPointer<QObject> m_eventSender;
    ProfileFile m_settings;

    std::map<int, int> m_pending;  // parameter id → raw value not yet acknowledged by the card

    int m_flushMode = 0;
    int m_flushIntervalMs = 0;
    std::optional<int64_t> m_lastFlushMs;
    bool m_flushSuspended = false;
    QTimer m_flushTimer;
    int64_t m_flushDueMs = 0;  // when the armed timer is to flush

    EffectRecord m_current;
    std::vector<ParamDef> m_defs;
    std::vector<Group> m_groups;
    std::vector<EffectRecord> m_cardEffects;
    std::vector<CloudEffectRecord> m_downloaded;
    std::vector<CloudEffectRecord> m_cloudEffects;
    std::vector<EffectRecord> m_myEffects;
    std::array<std::vector<PresetRecord>, kGroupCount> m_presets;

    CCardWorker* m_worker = nullptr;
    int m_flushesInFlight = 0;  // writes posted to the worker and not answered yet
    bool m_flushAgain = false;
    bool m_writesFailing = false;  // the last write the card could have taken failed
    int m_batchDepth = 0;
    std::set<int> m_changed;  // ids changed in the open batch
    ChangeSource m_batchSource = ChangeSource::kUser;
    EffectRecord m_batchBefore;  // the current state when the outermost batch opened

    int m_sessionRequests = 0;      // session requests on the worker
    unsigned m_linkGeneration = 0;  // counts removals and closes: older answers are stale
    bool m_session = false;
    bool m_synchronised = false;
    bool m_everSynchronised = false;
    std::optional<EffectRecord> m_keptState;  // the state to re-apply while an offer stands
    std::optional<EffectRecord> m_lostState;  // the model when the card was removed or closed
    QList<int> m_outOfSync;
    EffectFileHeader m_effectFileHeader;
    QString m_lastError;
};

}  // namespace k9
