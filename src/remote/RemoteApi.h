#pragma once
// CRemoteApi: carries out the control API's requests on the workspace and turns the workspace's
// change notices, the card's level reports and card arrivals/removals into events.
//
// Requests (arguments beside "cmd"):
//   info                          device and link state, the card's versions when it answers
//   describe                      every parameter (id, name, kind, range, options, value), the ten
//                                 knobs, the effects, my effects and the pads
//   get        [params: [id|name…]]                       values (all without params)
//   set        param: id|name, raw: n | display: x        one change, or
//              values: [{param, raw|display}…]            several in one batch
//   effect     n: 0…11          my-effect n: 0…11          preset group: 0…4, index: n
//   pad-play / pad-stop  pad: n
//   subscribe / unsubscribe       handled by the server (per connection)
// Changes go through the workspace like the panel's own controls (side rules, one notice per batch,
// the panel's throttled writes), so every view and every other client sees them.
//
// UI thread only.

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

#include "remote/RemoteMessage.h"

namespace k9 {

class CWorkSpace;
class IPadPlayer;

class CRemoteApi : public QObject {
    Q_OBJECT
  public:
    // Device information (0x92): asks the card and returns true, then calls `done` later on the
    // thread of `context` with the 64-byte reply (ok false: not answered). False: nothing asked.
    using DeviceInfoDone = std::function<void(bool ok, const unsigned char* reply)>;
    using DeviceInfoQuery = std::function<bool(QObject* context, DeviceInfoDone done)>;

    // `ws` (not owned) must outlive the API.
    CRemoteApi(CWorkSpace& ws, DeviceInfoQuery deviceInfo, QObject* parent = nullptr);

    // Not owned; null: pad requests answer "unavailable". Cleared when the player goes away is the
    // caller's business.
    void SetPadPlayer(IPadPlayer* player) { m_pads = player; }
    // Whether anybody wants events of a topic now. Events nobody wants are not made at all: level
    // reports come ten times a second, and making each into JSON and waking for it again costs the
    // idle panel more than anything else it does. Unset: every event is made.
    void SetTopicWanted(std::function<bool(const QString& topic)> wanted) { m_wanted = std::move(wanted); }
    // Levels reach subscribers at most once per this interval (default 100 ms).
    void SetLevelIntervalMs(int ms) { m_levelTimer.setInterval(ms); }

    using Reply = std::function<void(const QJsonObject&)>;
    // Answers one request through `reply`, exactly once: at once, or for a change that goes to the
    // card on the card worker once the card has taken it (or refused it, or not answered within
    // the wait bound), so "ok" means the card has the change, as with k9ctl's own session.
    void Handle(const RemoteRequest& request, Reply reply);
    // Changes still waiting for the card are answered "card-refused" after this (default 10 s).
    void SetCardWaitMs(int ms) { m_cardWaitMs = ms; }

    // The parameter as every reply and event shows it: id, name, raw, display.
    QJsonObject ParamJson(int id) const;

  Q_SIGNALS:
    // An event for the subscribers of `topic` ("params", "levels", "device").
    void EventReady(const QString& topic, const QJsonObject& event);

  private:
    bool ResolveParams(const QJsonValue& list, std::vector<int>* ids, RemoteError* error) const;
    bool ResolveChange(const QJsonObject& change, int* id, int* raw, RemoteError* error) const;
    bool Index(const QJsonObject& args, const char* key, int min, int max, int* value,
               RemoteError* error) const;
    QJsonObject Info() const;
    QJsonObject Describe() const;
    QJsonObject Values(const std::vector<int>& ids) const;
    QJsonObject EffectState() const;
    bool Set(const QJsonObject& args, QJsonObject* result, RemoteError* error);
    bool Pad(bool play, const QJsonObject& args, QJsonObject* result, RemoteError* error);
    bool Switch(const RemoteRequest& request, QJsonObject* result, RemoteError* error);
    void OnParamsChanged(const QList<int>& ids);
    bool Wanted(const QString& topic) const { return !m_wanted || m_wanted(topic); }
    void OnLevels(int mic, int accomp);
    void SendLevels();
    // Replies now, or once the card worker has carried the change out.
    void ReplyAfterCard(const QJsonValue& id, const QJsonObject& result, Reply reply);
    void ReplyInfo(const QJsonValue& id, Reply reply);
    void OnFlushFinished(bool ok);
    void FinishWaiters(bool ok);

    struct Waiter {
        QJsonValue id;
        QJsonObject result;
        Reply reply;
        qint64 deadlineMs = 0;
    };
    std::vector<Waiter> m_waiters;
    QTimer m_waitTimer;
    int m_cardWaitMs = 10000;

    CWorkSpace& m_ws;
    DeviceInfoQuery m_deviceInfo;
    IPadPlayer* m_pads = nullptr;
    std::function<bool(const QString&)> m_wanted;
    QTimer m_levelTimer;
    int m_levels[2] = {0, 0};
    bool m_levelsWaiting = false;
};

}  // namespace k9
