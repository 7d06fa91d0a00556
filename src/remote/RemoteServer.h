#pragma once
// CRemoteServer: the panel's control API on a Unix socket and, when switched on, the web remote's
// port (its page over HTTP and the API over a WebSocket).
//
// The Unix socket lives in $XDG_RUNTIME_DIR (a folder only the user can enter), is made 0600, and
// every peer's user id is checked against ours. The web port listens on 127.0.0.1 unless the LAN is
// explicitly allowed; who may connect is decided by RemoteAccess.h. Messages are bounded
// (kMaxRemoteMessageBytes), so are their rate per connection, the number of connections and what
// may wait unsent for a slow reader.
//
// UI thread only.

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>

#include "remote/RemoteAccess.h"

class QLocalServer;
class QLocalSocket;
class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace k9 {

class CRemoteApi;

// The socket the panel serves and k9ctl looks for; empty when $XDG_RUNTIME_DIR is unset or
// missing (a shared temporary folder is no place for it).
QString RemoteSocketPath();

class CRemoteServer : public QObject {
    Q_OBJECT
  public:
    struct Limits {
        int maxClients = 32;
        int burst = 100;             // messages a connection may send at once …
        int perSecond = 50;          // … and on average
        qint64 maxUnsent = 4 << 20;  // bytes waiting for a slow reader before it is dropped
        int headTimeoutMs = 5000;    // to send a whole HTTP request head
    };

    // `api` (not owned) must outlive the server.
    explicit CRemoteServer(CRemoteApi& api, QObject* parent = nullptr);
    ~CRemoteServer() override;

    void SetLimits(const Limits& limits) { m_limits = limits; }

    // Listens on the Unix socket at `path`. A socket file left behind by a panel that ended is
    // replaced; one that answers belongs to a running panel and is left alone (false).
    bool StartSocket(const QString& path);
    void StopSocket();
    QString SocketPath() const;

    // Listens for the web remote on `port` (0: any free port) of 127.0.0.1, or of every address
    // with `allowLan`. `token` is the pairing token; without one only the panel's own page on this
    // machine can connect.
    bool StartWeb(quint16 port, bool allowLan, const QString& token);
    void StopWeb();
    bool IsWebOn() const;
    quint16 WebPort() const;
    int ClientCount() const { return int(m_clients.size()); }

  private:
    struct Client;
    void OnLocalConnection();
    void OnLocalReadyRead(QLocalSocket* socket);
    void OnTcpConnection();
    void OnTcpReadyRead(QTcpSocket* socket);
    void ServePage(QTcpSocket* socket, const HttpHead& head);
    void Refuse(QTcpSocket* socket, int status, const char* reason);
    void OnWebSocket();
    void OnMessage(Client& client, const QByteArray& text);
    void Send(Client& client, const QJsonObject& message);
    void OnEvent(const QString& topic, const QJsonObject& event);
    Client* Add(QObject* socket);
    void Remove(QObject* socket);
    bool TakeToken(Client& client);

    CRemoteApi& m_api;
    Limits m_limits;
    std::unique_ptr<QLocalServer> m_local;
    std::unique_ptr<QTcpServer> m_tcp;
    std::unique_ptr<QWebSocketServer> m_ws;
    AccessPolicy m_policy;
    QHash<QObject*, std::shared_ptr<Client>> m_clients;
    QSet<QTcpSocket*> m_heads;  // HTTP connections whose request head is still coming
};

}  // namespace k9
