#pragma once
// Follows logind's PrepareForSleep signal (org.freedesktop.login1.Manager on the system bus) and
// holds a "delay" sleep inhibitor while awake, so the program gets to close the card session
// before the machine sleeps: on PrepareForSleep(true) it emits SleepComing and then lets go of the
// inhibitor; on PrepareForSleep(false) it takes a new one and emits Resumed. Only signals from the
// owner of "org.freedesktop.login1" count. Without logind (or without a bus) nothing is emitted.
// UI-thread object.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace k9 {

class LogindSleepWatcher : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kService = "org.freedesktop.login1";
    static constexpr const char* kPath = "/org/freedesktop/login1";
    static constexpr const char* kInterface = "org.freedesktop.login1.Manager";

    // Watches `bus` (the system bus by default; tests pass a private one).
    explicit LogindSleepWatcher(QObject* parent = nullptr);
    explicit LogindSleepWatcher(const QDBusConnection& bus, QObject* parent = nullptr);

    bool IsWatching() const { return m_watching; }
    bool HoldsInhibitor() const { return m_inhibitor.isValid(); }

  Q_SIGNALS:
    void SleepComing();
    void Resumed();

  private Q_SLOTS:
    void OnPrepareForSleep(bool sleeping);

  private:
    void TakeInhibitor();

    QDBusConnection m_bus;
    QDBusUnixFileDescriptor m_inhibitor;
    bool m_watching = false;
};

}  // namespace k9
