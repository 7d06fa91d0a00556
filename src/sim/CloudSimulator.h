#pragma once
// CloudSimulator: the maker's cloud service on 127.0.0.1 (a free port), for tests, benchmarks and
// `--simulate`. It serves the four endpoints with a small catalogue (effects in two categories,
// sound categories with "R&B" among them, short MP3 clips, a firmware package) and the files their
// "url" members name, under /tuning/files/.
//
// Failure switches act on the service endpoints (transport faults on the files too): HTTP 500, malformed
// JSON, a "message" other than "ok", slow replies, oversized replies, hostile names ("../../x") in the
// catalogue (and file addresses whose last segment ends in "..\\..\\x"). Per-path raw replies (status and
// body) override everything for edge cases. Requests are counted per path.
//
// Threads: the server runs its own threads; every member may be called from any thread.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimFirmwarePackages.h"

namespace httplib {
class Server;
}

namespace k9 {

class CloudSimulator {
  public:
    enum class Failure { kNone, kHttp500, kMalformedJson, kMessageNotOk, kOversized };

    struct CloudEffect {
        std::string category;
        std::string name;
        QByteArray file;
    };
    struct SoundCategory {
        int id = 0;
        std::string name;
    };
    struct CloudSound {
        int id = 0;
        int categoryId = 0;
        std::string name;
        QByteArray mp3;
    };

    CloudSimulator();
    ~CloudSimulator();
    CloudSimulator(const CloudSimulator&) = delete;
    CloudSimulator& operator=(const CloudSimulator&) = delete;

    // Binds a free port on 127.0.0.1 and starts serving. False when no port could be bound.
    bool Start();
    void Stop();
    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>/tuning"
    QString BaseUrl() const;

    void SetFailure(Failure failure);
    // Faults of the transport, on every reply (service and files): a 500 status, the body cut in
    // half (announced as such), or the whole length announced and the connection closed halfway.
    enum class Transport { kNone, kServerError, kTruncatedBody, kClosedMidBody };
    void SetTransportFault(Transport fault);
    // Each service reply and file waits this long first (0: none).
    void SetDelayMs(int ms);
    void SetHostileNames(bool on);
    // The firmware the upgrade check announces (currentVer) and the package it serves.
    void SetFirmwareVersion(int currentVer);
    void SetFirmwarePackage(sim::FirmwarePackageKind kind);
    void SetFirmwarePackageBytes(QByteArray package);
    // Overrides the "url" of the upgrade check (empty: the served package).
    void SetFirmwareUrl(std::string url);
    // Serves `body` with `status` for `path` (below /tuning) regardless of the switches.
    void SetRawReply(const std::string& path, int status, std::string body);
    void ClearRawReplies();

    int RequestCount(const std::string& path) const;
    std::vector<CloudEffect> Effects() const;
    std::vector<SoundCategory> Categories() const;
    std::vector<CloudSound> Sounds() const;

    // A generated effect file and a short silent MP3 clip (valid MPEG-1 layer III frames).
    static QByteArray MakeEffectFile(int seed);
    static QByteArray MakeMp3(int frames);

  private:
    // The routes: the four service endpoints, the files their addresses name, and the raw
    // replies that override both.
    void Install();
    void InstallServiceRoutes();
    void InstallFileRoutes();
    void InstallTransportFaults();
    void InstallRawReplies();
    bool ServeFailure(const std::string& path, void* response);
    std::string FileUrl(const std::string& file) const;
    void Delay();

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};  // ends slow replies at once

    mutable std::mutex m_mutex;  // guards everything below
    Failure m_failure = Failure::kNone;
    Transport m_transport = Transport::kNone;
    int m_delayMs = 0;
    bool m_hostile = false;
    int m_currentVer = 2002000;
    QByteArray m_package;
    std::string m_firmwareUrl;
    std::map<std::string, std::pair<int, std::string>> m_raw;
    std::map<std::string, int> m_counts;
    std::vector<CloudEffect> m_effects;
    std::vector<SoundCategory> m_categories;
    std::vector<CloudSound> m_sounds;
};

}  // namespace k9
