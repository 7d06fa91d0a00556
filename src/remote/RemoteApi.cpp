/*
 * Carries out remote control commands on the workspace and turns workspace and device
 * notifications into events. Handle dispatches on the command name, and reads and descriptions are
 * answered at once. Info may wait for the device's version query. Accepted set, effect, my-effect
 * and preset commands go through ReplyAfterCard, which holds the reply in m_waiters until the
 * card's flush ends, fails or passes its deadline. Parameter changes, level readings and device
 * changes reach clients through EventReady, with levels throttled by m_levelTimer.
 */
#include "remote/RemoteApi.h"

#include <QDateTime>
#include <cmath>

#include "core/base/Events.h"
#include "core/base/NotifyCenter.h"
#include "core/device/DeviceCommands.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/model/ParamConvert.h"
#include "core/model/WorkSpace.h"
#include "remote/IPadPlayer.h"
#include "ui/pages/ControlKind.h"

namespace k9 {

namespace {

// The main window's ten knobs, in the order the window shows them.
constexpr int kKnobParams[] = {0, 1, 2, 3, 30, 31, 41, 38, 36, 42};

// Any kind not listed counts as a range.
const char* KindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::kSwitch:
        case ControlKind::kCheck:
            return "switch";
        case ControlKind::kRadio:
        case ControlKind::kCombo:
            return "choice";
        case ControlKind::kUnbound:
            return "internal";
        default:
            return "range";
    }
}

// Reads the byte as tenths: 23 gives "V2.3".
QString Version(int byte) { return QStringLiteral("V%1.%2").arg(byte / 10).arg(byte % 10); }

RemoteError Err(const char* code, const QString& message) { return {QString::fromLatin1(code), message}; }

}  // namespace

CRemoteApi::CRemoteApi(CWorkSpace& ws, DeviceInfoQuery deviceInfo, QObject* parent)
    : QObject(parent), m_ws(ws), m_deviceInfo(std::move(deviceInfo)) {
    connect(&ws, &CWorkSpace::ParamsChanged, this, &CRemoteApi::OnParamsChanged);
    m_levelTimer.setSingleShot(true);
    // The timer is single-shot: one timeout sends the latest waiting reading and SendLevels
    // restarts it, so at most one reading goes out per 100 ms.
    m_levelTimer.setInterval(100);
    connect(&m_levelTimer, &QTimer::timeout, this, [this] {
        if (m_levelsWaiting) SendLevels();
    });
    connect(&ws, &CWorkSpace::FlushFinished, this, [this](bool ok, int) { OnFlushFinished(ok); });
    m_waitTimer.setInterval(200);
    connect(&m_waitTimer, &QTimer::timeout, this, [this] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Only the front waiter's deadline is checked; it is the oldest, and a timeout fails every
        // waiting reply together.
        if (!m_waiters.empty() && m_waiters.front().deadlineMs <= now) FinishWaiters(false);
    });
    NotifyCenter& nc = NotifyCenter::Instance();
    nc.Subscribe<EventVolumeRecvData>(
        this, [this](const EventVolumeRecvData& e) { OnLevels(e.data[4], e.data[5]); });
    nc.Subscribe<EventDeviceChanged>(this, [this](const EventDeviceChanged&) {
        Q_EMIT EventReady(QStringLiteral("device"),
                          QJsonObject{{QStringLiteral("event"), QStringLiteral("device")},
                                      {QStringLiteral("connected"), m_ws.IsReady()}});
    });
}

QJsonObject CRemoteApi::ParamJson(int id) const {
    // id must already be a valid parameter index; the callers resolve or range-check it first.
    const ParamDef& def = m_ws.Definitions()[size_t(id)];
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), QString::fromUtf8(def.name)},
                       {QStringLiteral("raw"), m_ws.Value(id)},
                       {QStringLiteral("display"), FormatDisplay(def, m_ws.Value(id))}};
}

QJsonObject CRemoteApi::Values(const std::vector<int>& ids) const {
    QJsonArray list;
    for (int id : ids) list.append(ParamJson(id));
    return QJsonObject{{QStringLiteral("parameters"), list}};
}

bool CRemoteApi::ResolveParams(const QJsonValue& list, std::vector<int>* ids, RemoteError* error) const {
    // A missing or null "params" means every parameter, in id order.
    if (list.isUndefined() || list.isNull()) {
        for (int id = 0; id < kParamCount; ++id) ids->push_back(id);
        return true;
    }
    // The list may repeat ids but is capped at four times the parameter count before any entry is
    // resolved.
    if (!list.isArray() || list.toArray().size() > kParamCount * 4) {
        *error = Err("bad-request", QStringLiteral("\"params\" is a list of parameter ids or names"));
        return false;
    }
    for (const QJsonValue& v : list.toArray()) {
        // Numbers become text, as 3 gives "3", so ids and names both go through FindParam.
        const QString text = v.isDouble() ? QString::number(v.toDouble()) : v.toString();
        const int id = FindParam(text);
        if (id < 0) {
            *error = Err("unknown-parameter", QStringLiteral("unknown parameter: %1").arg(text));
            return false;
        }
        ids->push_back(id);
    }
    return true;
}

bool CRemoteApi::ResolveChange(const QJsonObject& change, int* id, int* raw, RemoteError* error) const {
    const QJsonValue param = change.value(QLatin1String("param"));
    const QString text = param.isDouble() ? QString::number(param.toDouble()) : param.toString();
    *id = FindParam(text);
    if (*id < 0) {
        *error = Err("unknown-parameter", QStringLiteral("unknown parameter: %1").arg(text));
        return false;
    }
    const ParamDef& def = m_ws.Definitions()[size_t(*id)];
    const QJsonValue rawValue = change.value(QLatin1String("raw"));
    const QJsonValue display = change.value(QLatin1String("display"));
    // A numeric "raw" wins over "display" when both are given.
    if (rawValue.isDouble()) {
        const double v = rawValue.toDouble();
        // Raw values must be whole and inside the definition's range: with 0…100, 50 is taken,
        // while 50.5 and 101 are refused.
        if (v != std::floor(v) || v < def.minRaw || v > def.maxRaw) {
            *error = Err("out-of-range", QStringLiteral("value %1 out of range %2…%3 for %4")
                                             .arg(v)
                                             .arg(def.minRaw)
                                             .arg(def.maxRaw)
                                             .arg(QString::fromUtf8(def.name)));
            return false;
        }
        *raw = int(v);
        return true;
    }
    if (display.isDouble()) {
        *raw = RawFromDisplay(def, display.toDouble());
        return true;
    }
    *error =
        Err("bad-request", QStringLiteral("a change needs \"raw\" (an integer) or \"display\" (a number)"));
    return false;
}

bool CRemoteApi::Index(const QJsonObject& args, const char* key, int min, int max, int* value,
                       RemoteError* error) const {
    const QJsonValue v = args.value(QLatin1String(key));
    const double d = v.toDouble(-1);
    // Example: with min 0 and max 11, 3 passes; 3.5, -1, 12 and the string "3" are refused.
    if (!v.isDouble() || d != std::floor(d) || d < min || d > max) {
        *error = Err("out-of-range",
                     QStringLiteral("\"%1\" is an integer %2…%3").arg(QLatin1String(key)).arg(min).arg(max));
        return false;
    }
    *value = int(d);
    return true;
}

QJsonObject CRemoteApi::Info() const {
    return QJsonObject{{QStringLiteral("product"), QStringLiteral("NuvoraK9 Max")},
                       {QStringLiteral("connected"), m_ws.DeviceMgmt() && m_ws.DeviceMgmt()->IsConnected()},
                       {QStringLiteral("ready"), m_ws.IsReady()}};
}

void CRemoteApi::ReplyInfo(const QJsonValue& id, Reply reply) {
    // The versions come from the card; the reply waits for its answer, the panel does not.
    if (m_ws.IsReady() && m_deviceInfo &&
        m_deviceInfo(this, [this, id, reply](bool ok, const unsigned char* frame) {
            QJsonObject info = Info();
            // A failed query still answers with the basic info, just without versions.
            if (ok) {
                info.insert(QStringLiteral("hardware"), Version(frame[4]));
                info.insert(QStringLiteral("firmware"), Version(frame[6]));
                info.insert(QStringLiteral("deviceType"), int(frame[14]));
            }
            reply(RemoteReply(id, info));
        })) {
        return;
    }
    reply(RemoteReply(id, Info()));
}

QJsonObject CRemoteApi::Describe() const {
    QJsonArray params;
    for (int id = 0; id < kParamCount; ++id) {
        const ParamDef& def = m_ws.Definitions()[size_t(id)];
        QJsonObject p = ParamJson(id);
        p.insert(QStringLiteral("kind"), QLatin1String(KindName(DefaultControlKind(id))));
        p.insert(QStringLiteral("min"), def.minRaw);
        p.insert(QStringLiteral("max"), def.maxRaw);
        p.insert(QStringLiteral("minDisplay"), FormatDisplay(def, def.minRaw));
        p.insert(QStringLiteral("maxDisplay"), FormatDisplay(def, def.maxRaw));
        const QStringList options = OptionLabels(def);
        if (!options.isEmpty()) p.insert(QStringLiteral("options"), QJsonArray::fromStringList(options));
        params.append(p);
    }
    QJsonArray knobs;
    for (int id : kKnobParams) knobs.append(id);
    QJsonArray effects;
    for (const EffectRecord& r : m_ws.CardEffects()) effects.append(r.Name());
    QJsonArray mine;
    // An empty slot keeps its place with an empty name, so list positions stay the slot numbers.
    for (const EffectRecord& r : m_ws.MyCustomEffects()) mine.append(r.empty != 0 ? QString() : r.Name());
    QJsonArray pads;
    // Without an attached pad player the list stays empty and padsAvailable is false.
    for (int i = 0; m_pads && i < m_pads->PadCount(); ++i) pads.append(m_pads->PadName(i));
    QJsonObject result = EffectState();
    result.insert(QStringLiteral("parameters"), params);
    result.insert(QStringLiteral("knobs"), knobs);
    result.insert(QStringLiteral("mute"), kParamMicMute);
    result.insert(QStringLiteral("effects"), effects);
    result.insert(QStringLiteral("myEffects"), mine);
    result.insert(QStringLiteral("pads"), pads);
    result.insert(QStringLiteral("padsAvailable"), m_pads != nullptr);
    result.insert(QStringLiteral("ready"), m_ws.IsReady());
    return result;
}

QJsonObject CRemoteApi::EffectState() const {
    return QJsonObject{{QStringLiteral("result"), QStringLiteral("ok")},
                       {QStringLiteral("effect"), m_ws.CurrentState().Name()},
                       {QStringLiteral("effectNumber"), m_ws.Value(kParamEffectNumber)}};
}

bool CRemoteApi::Set(const QJsonObject& args, QJsonObject* result, RemoteError* error) {
    std::vector<std::pair<int, int>> changes;
    const QJsonValue values = args.value(QLatin1String("values"));
    if (values.isArray()) {
        // "values" holds 1 to kParamCount changes; without a values array the arguments themselves
        // form a single change.
        if (values.toArray().isEmpty() || values.toArray().size() > kParamCount) {
            *error = Err("bad-request", QStringLiteral("\"values\" holds 1…%1 changes").arg(kParamCount));
            return false;
        }
        for (const QJsonValue& v : values.toArray()) {
            int id = 0, raw = 0;
            // The first bad change fails the whole request before anything is written.
            if (!ResolveChange(v.toObject(), &id, &raw, error)) return false;
            changes.emplace_back(id, raw);
        }
    } else {
        int id = 0, raw = 0;
        if (!ResolveChange(args, &id, &raw, error)) return false;
        changes.emplace_back(id, raw);
    }
    // Every change is validated before the card check, so a bad request reports its own error even
    // with no card.
    if (!m_ws.IsReady()) {
        *error = Err("no-card", QStringLiteral("未连接设备"));
        return false;
    }
    // One batch: the changes go out together, as k9ctl's several PARAM=RAW always did.
    m_ws.SuspendFlush(true);
    std::vector<int> ids;
    for (const auto& [id, raw] : changes) {
        m_ws.SetParam(id, raw);
        ids.push_back(id);
    }
    m_ws.SuspendFlush(false);
    // With a card worker the flush runs later and ReplyAfterCard waits for it; without one,
    // FlushPending decides the result here.
    if (m_ws.HasCardWorker()) {
        m_ws.ScheduleFlush();
    } else if (!m_ws.FlushPending()) {
        *error = Err("card-refused", QStringLiteral("the card did not accept the change"));
        return false;
    }
    *result = Values(ids);
    return true;
}

bool CRemoteApi::Switch(const RemoteRequest& request, QJsonObject* result, RemoteError* error) {
    const QString& cmd = request.cmd;
    bool ok = false;
    if (cmd == QLatin1String("effect")) {
        int n = 0;
        // Arguments are checked before readiness here too, so an out-of-range number is reported
        // even without a card.
        if (!Index(request.args, "n", 0, 11, &n, error)) return false;
        if (!m_ws.IsReady()) return *error = Err("no-card", QStringLiteral("未连接设备")), false;
        ok = m_ws.UseCardEffect(n);
    } else if (cmd == QLatin1String("my-effect")) {
        int n = 0;
        if (!Index(request.args, "n", 0, 11, &n, error)) return false;
        // An unsaved slot is refused before the card check.
        if (m_ws.MyCustomEffects()[size_t(n)].empty != 0) {
            *error = Err("empty-slot", QStringLiteral("my effect %1 has not been saved").arg(n));
            return false;
        }
        if (!m_ws.IsReady()) return *error = Err("no-card", QStringLiteral("未连接设备")), false;
        ok = m_ws.UseMyCustomEffect(n);
    } else {
        int group = 0, index = 0;
        // group spans 0…kGroupCount-1 and index 0…99, both checked before readiness.
        if (!Index(request.args, "group", 0, kGroupCount - 1, &group, error) ||
            !Index(request.args, "index", 0, 99, &index, error)) {
            return false;
        }
        if (!m_ws.IsReady()) return *error = Err("no-card", QStringLiteral("未连接设备")), false;
        ok = m_ws.ApplyPreset(group, index);
        // A failed preset gets its own message, so the shared failure below only covers the two
        // effect commands.
        if (!ok) {
            *error = Err("failed",
                         QStringLiteral("preset %1 %2 cannot be applied (您尚未保存预设！ or out of range)")
                             .arg(group)
                             .arg(index));
            return false;
        }
    }
    if (!ok) {
        *error = Err("failed", QStringLiteral("音效使用失败"));
        return false;
    }
    *result = EffectState();
    return true;
}

bool CRemoteApi::Pad(bool play, const QJsonObject& args, QJsonObject* result, RemoteError* error) {
    if (!m_pads) {
        *error = Err("unavailable",
                     QStringLiteral("the sound pads cannot be played from the remote in this version"));
        return false;
    }
    int pad = 0;
    // The range follows the player's current pad count; with no pads the maximum is -1 and every
    // number is refused.
    if (!Index(args, "pad", 0, m_pads->PadCount() - 1, &pad, error)) return false;
    QString reason;
    if (!(play ? m_pads->PlayPad(pad, &reason) : m_pads->StopPad(pad, &reason))) {
        *error = Err("failed", reason);
        return false;
    }
    *result = QJsonObject{{QStringLiteral("pad"), pad}, {QStringLiteral("playing"), play}};
    return true;
}

void CRemoteApi::Handle(const RemoteRequest& request, Reply reply) {
    const QString& cmd = request.cmd;
    QJsonObject result;
    RemoteError error;
    bool ok = true;
    if (cmd == QLatin1String("info")) {
        // info sends its own reply, possibly later, so the shared reply at the end is skipped.
        return ReplyInfo(request.id, std::move(reply));
    } else if (cmd == QLatin1String("describe")) {
        result = Describe();
    } else if (cmd == QLatin1String("get")) {
        std::vector<int> ids;
        ok = ResolveParams(request.args.value(QLatin1String("params")), &ids, &error);
        if (ok) result = Values(ids);
    } else if (cmd == QLatin1String("set")) {
        // A successful set waits for the card; a failure falls through to the error reply below.
        if (Set(request.args, &result, &error)) return ReplyAfterCard(request.id, result, std::move(reply));
        ok = false;
    } else if (cmd == QLatin1String("effect") || cmd == QLatin1String("my-effect") ||
               cmd == QLatin1String("preset")) {
        if (Switch(request, &result, &error)) return ReplyAfterCard(request.id, result, std::move(reply));
        ok = false;
    } else if (cmd == QLatin1String("pad-play") || cmd == QLatin1String("pad-stop")) {
        ok = Pad(cmd == QLatin1String("pad-play"), request.args, &result, &error);
    } else {
        ok = false;
        // The echoed command is cut to 64 characters.
        error = Err("unknown-command", QStringLiteral("unknown command: %1").arg(cmd.left(64)));
    }
    reply(ok ? RemoteReply(request.id, result) : RemoteErrorReply(request.id, error));
}

void CRemoteApi::ReplyAfterCard(const QJsonValue& id, const QJsonObject& result, Reply reply) {
    // Replies at once when there is no card worker, or when nothing is being flushed or waiting to
    // be.
    if (!m_ws.HasCardWorker() || (!m_ws.IsFlushInFlight() && m_ws.PendingChanges().empty())) {
        reply(RemoteReply(id, result));
        return;
    }
    // The deadline is fixed now, m_cardWaitMs from this request.
    m_waiters.push_back({id, result, std::move(reply), QDateTime::currentMSecsSinceEpoch() + m_cardWaitMs});
    // The first waiter starts the timer; FinishWaiters stops it.
    if (!m_waitTimer.isActive()) m_waitTimer.start();
}

void CRemoteApi::OnFlushFinished(bool ok) {
    if (m_waiters.empty()) return;
    // A failed flush fails every waiting reply.
    if (!ok) {
        FinishWaiters(false);
    } else if (!m_ws.IsFlushInFlight() && m_ws.PendingChanges().empty()) {
        FinishWaiters(true);
    }
}

void CRemoteApi::FinishWaiters(bool ok) {
    std::vector<Waiter> done;
    // The list is swapped out first, so a reply callback that queues a new waiter adds to an empty
    // m_waiters, not to the list being walked.
    done.swap(m_waiters);
    m_waitTimer.stop();
    for (Waiter& w : done) {
        w.reply(ok ? RemoteReply(w.id, w.result)
                   : RemoteErrorReply(w.id, {QStringLiteral("card-refused"),
                                             QStringLiteral("the card did not accept the change")}));
    }
}

void CRemoteApi::OnParamsChanged(const QList<int>& ids) {
    if (!Wanted(QStringLiteral("params"))) return;
    QJsonArray list;
    for (int id : ids) {
        // Ids outside the parameter range are dropped.
        if (id >= 0 && id < kParamCount) list.append(ParamJson(id));
    }
    if (list.isEmpty()) return;
    QJsonObject event{{QStringLiteral("event"), QStringLiteral("params")},
                      {QStringLiteral("parameters"), list}};
    // When the effect number is among the changes, the event also names the current effect.
    if (ids.contains(kParamEffectNumber)) {
        event.insert(QStringLiteral("effect"), m_ws.CurrentState().Name());
        event.insert(QStringLiteral("effectNumber"), m_ws.Value(kParamEffectNumber));
    }
    Q_EMIT EventReady(QStringLiteral("params"), event);
}

void CRemoteApi::OnLevels(int mic, int accomp) {
    // Clearing m_levelsWaiting keeps a running timer from sending a stale reading.
    if (!Wanted(QStringLiteral("levels"))) {
        m_levelsWaiting = false;
        return;
    }
    m_levels[0] = mic;
    m_levels[1] = accomp;
    m_levelsWaiting = true;
    // Example: readings at 0, 30 and 60 ms send the first at once and the 60 ms one when the timer
    // ends at 100 ms.
    if (!m_levelTimer.isActive()) SendLevels();
}

void CRemoteApi::SendLevels() {
    m_levelsWaiting = false;
    // Restarting the timer makes the next reading wait out another 100 ms.
    m_levelTimer.start();
    Q_EMIT EventReady(QStringLiteral("levels"),
                      QJsonObject{{QStringLiteral("event"), QStringLiteral("levels")},
                                  {QStringLiteral("mic"), m_levels[0]},
                                  {QStringLiteral("accomp"), m_levels[1]}});
}

}  // namespace k9
