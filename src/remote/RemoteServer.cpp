/*
 * Serves the control API on two transports. One is a Unix socket open only to the same user. The
 * other is an optional TCP port that answers GET or HEAD for the bundled page files and upgrades
 * /api to a WebSocket after access checks. Each accepted connection becomes a Client in m_clients,
 * keyed by its socket object and holding its topics and a token bucket. OnMessage rate-limits,
 * handles subscribe/unsubscribe itself, and passes every other request to CRemoteApi, whose
 * replies and events return through Send. TCP connections sit in m_heads until their HTTP head is
 * judged, then they are refused, served a page, or handed to the WebSocket server.
 */
#include "remote/RemoteServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>

#include "core/base/Log.h"
#include "remote/RemoteApi.h"
#include "remote/RemoteMessage.h"

// Registers the k9res resources so the :/remote files open in ServePage. Q_INIT_RESOURCE cannot be
// used inside a namespace, hence the free function.
static void InitRemoteResources() { Q_INIT_RESOURCE(k9res); }

namespace k9 {

namespace {

struct PageFile {
    const char* path;
    const char* resource;
    const char* type;
};
// Any request path not listed here is answered 404. "/" and "/index.html" serve the same page.
constexpr PageFile kPageFiles[] = {
    {"/", ":/remote/index.html", "text/html; charset=utf-8"},
    {"/index.html", ":/remote/index.html", "text/html; charset=utf-8"},
    {"/remote.css", ":/remote/remote.css", "text/css; charset=utf-8"},
    {"/remote.js", ":/remote/remote.js", "text/javascript; charset=utf-8"},
};

// The user id at the other end of a Unix socket, -1 when it cannot be told.
long PeerUid(qintptr fd) {
#ifdef SO_PEERCRED
    // The kernel reports the connecting process's credentials. Where SO_PEERCRED is not defined,
    // the uid stays -1 and OnLocalConnection refuses the peer.
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0) return long(cred.uid);
#endif
    Q_UNUSED(fd);
    return -1;
}

// These addresses go into the access policy only when the web port listens on every address.
QStringList LocalAddresses() {
    QStringList list;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) list << a.toString();
    return list;
}

// Wall-clock milliseconds, used only for refilling the token buckets.
qint64 NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

QString RemoteSocketPath() {
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An empty path means "no socket": StartSocket refuses it and Connect gives up.
    if (dir.isEmpty() || !QDir(dir).exists()) return {};
    return dir + QStringLiteral("/k9panel.sock");
}

// Add sets exactly one of local or web. The QPointers turn null once the socket object is deleted,
// so Send writes to neither afterwards. tokens and refilledMs form the rate-limit bucket.
struct CRemoteServer::Client {
    QPointer<QLocalSocket> local;
    QPointer<QWebSocket> web;
    QByteArray buffer;        // a line still coming (Unix socket)
    bool discarding = false;  // the rest of an oversized line is being skipped
    QSet<QString> topics;
    double tokens = 0;
    qint64 refilledMs = 0;
};

CRemoteServer::CRemoteServer(CRemoteApi& api, QObject* parent) : QObject(parent), m_api(api) {
    InitRemoteResources();
    connect(&m_api, &CRemoteApi::EventReady, this, &CRemoteServer::OnEvent);
    // The callback scans every client, so the API builds an event only while at least one client
    // subscribes to that topic.
    m_api.SetTopicWanted([this](const QString& topic) {
        for (const std::shared_ptr<Client>& c : std::as_const(m_clients)) {
            if (c->topics.contains(topic)) return true;
        }
        return false;
    });
}

CRemoteServer::~CRemoteServer() {
    // The callback captures this, so it is cleared before the server goes away.
    m_api.SetTopicWanted({});
    StopWeb();
    StopSocket();
}

// --- Unix socket -----------------------------------------------------------------------------

bool CRemoteServer::StartSocket(const QString& path) {
    StopSocket();
    if (path.isEmpty()) return false;
    {
        // If a panel answers on the path, it owns the socket and the path is left alone. Otherwise
        // any file there is stale and is removed so listen can bind.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(300)) {
            K9_FAIL("another panel answers on %s; the control socket is not served", qPrintable(path));
            return false;
        }
    }
    QLocalServer::removeServer(path);
    m_local = std::make_unique<QLocalServer>();
    // Only the owning user may connect. The file's permissions are narrowed again to owner
    // read/write after listen.
    m_local->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_local->listen(path)) {
        K9_FAIL("cannot serve the control socket %s: %s", qPrintable(path),
                qPrintable(m_local->errorString()));
        m_local.reset();
        return false;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    connect(m_local.get(), &QLocalServer::newConnection, this, &CRemoteServer::OnLocalConnection);
    K9_TRACE("control socket %s", qPrintable(path));
    return true;
}

void CRemoteServer::StopSocket() {
    if (!m_local) return;
    const QString path = m_local->fullServerName();
    // Only Unix-socket clients are dropped here; web clients stay. Disconnecting their signals
    // first keeps their disconnected lambdas from running on erased entries.
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        if (it.value()->local) {
            it.value()->local->disconnect(this);
            it.value()->local->deleteLater();
            it = m_clients.erase(it);
        } else {
            ++it;
        }
    }
    m_local->close();
    m_local.reset();
    QLocalServer::removeServer(path);
}

QString CRemoteServer::SocketPath() const { return m_local ? m_local->fullServerName() : QString(); }

void CRemoteServer::OnLocalConnection() {
    while (QLocalSocket* socket = m_local->nextPendingConnection()) {
        const long uid = PeerUid(socket->socketDescriptor());
        // The client cap counts web clients too, but not HTTP heads still being judged.
        if (uid != long(geteuid()) || m_clients.size() >= m_limits.maxClients) {
            K9_FAIL("control socket: a connection refused (peer user %ld)", uid);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Client* client = Add(socket);
        client->local = socket;
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnLocalReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            Remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected would otherwise wait for the next
        // readyRead.
        if (socket->bytesAvailable() > 0) OnLocalReadyRead(socket);
    }
}

void CRemoteServer::OnLocalReadyRead(QLocalSocket* socket) {
    auto it = m_clients.find(socket);
    if (it == m_clients.end()) return;
    // The shared_ptr keeps the Client alive even if handling a message removes it from m_clients.
    std::shared_ptr<Client> client = it.value();
    while (socket->bytesAvailable() > 0 && m_clients.contains(socket)) {
        // The socket is read in chunks of at most 64 KiB. Lines may span chunks through
        // client->buffer.
        const QByteArray chunk = socket->read(64 * 1024);
        qsizetype start = 0;
        while (start < chunk.size()) {
            const qsizetype newline = chunk.indexOf('\n', start);
            const qsizetype end = newline < 0 ? chunk.size() : newline;
            if (!client->discarding) client->buffer.append(chunk.constData() + start, end - start);
            // For example, a 100 000-byte line crosses the 64 KiB limit partway. It gets one
            // too-large reply with a null id, and the rest of it up to its newline is dropped. The
            // next line starts clean.
            if (!client->discarding && client->buffer.size() > kMaxRemoteMessageBytes) {
                // Too long to be a message: say so once and skip to the next line end.
                client->discarding = true;
                client->buffer.clear();
                Send(*client,
                     RemoteErrorReply(
                         QJsonValue::Null,
                         {QStringLiteral("too-large"),
                          QStringLiteral("messages are limited to %1 bytes").arg(kMaxRemoteMessageBytes)}));
            }
            if (newline < 0) break;
            if (client->discarding) {
                client->discarding = false;
            } else {
                // Trimming accepts CRLF endings. A blank line is ignored without spending a token.
                const QByteArray line = client->buffer.trimmed();
                client->buffer.clear();
                if (!line.isEmpty()) OnMessage(*client, line);
                // Handling may have dropped the client (Send aborts a client that does not read),
                // so reading stops.
                if (!m_clients.contains(socket)) return;
            }
            start = newline + 1;
        }
    }
}

// --- web port --------------------------------------------------------------------------------

bool CRemoteServer::StartWeb(quint16 port, bool allowLan, const QString& token) {
    StopWeb();
    m_tcp = std::make_unique<QTcpServer>();
    // Without allowLan, only IPv4 loopback is bound.
    const QHostAddress address =
        allowLan ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost);
    if (!m_tcp->listen(address, port)) {
        K9_FAIL("cannot listen for the web remote on port %u: %s", unsigned(port),
                qPrintable(m_tcp->errorString()));
        m_tcp.reset();
        return false;
    }
    // The policy stores the port actually bound, which differs from `port` when 0 lets the system
    // choose.
    m_policy =
        AccessPolicy{m_tcp->serverPort(), allowLan, allowLan ? LocalAddresses() : QStringList(), token};
    m_ws = std::make_unique<QWebSocketServer>(QStringLiteral("k9panel"), QWebSocketServer::NonSecureMode);
    // A WebSocket handshake is held to the same time bound as an HTTP head.
    m_ws->setHandshakeTimeout(m_limits.headTimeoutMs);
    connect(m_ws.get(), &QWebSocketServer::newConnection, this, &CRemoteServer::OnWebSocket);
    connect(m_tcp.get(), &QTcpServer::newConnection, this, &CRemoteServer::OnTcpConnection);
    K9_TRACE("web remote on %s:%u", allowLan ? "every address" : "127.0.0.1", unsigned(m_policy.port));
    return true;
}

void CRemoteServer::StopWeb() {
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        if (it.value()->web) {
            it.value()->web->disconnect(this);
            it.value()->web->abort();
            it.value()->web->deleteLater();
            it = m_clients.erase(it);
        } else {
            ++it;
        }
    }
    for (QTcpSocket* s : std::as_const(m_heads)) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    m_heads.clear();
    // Clients and heads are closed before the servers are released.
    m_ws.reset();
    m_tcp.reset();
}

bool CRemoteServer::IsWebOn() const { return m_tcp != nullptr; }

quint16 CRemoteServer::WebPort() const { return m_tcp ? m_tcp->serverPort() : 0; }

void CRemoteServer::OnTcpConnection() {
    while (QTcpSocket* socket = m_tcp->nextPendingConnection()) {
        // Heads and clients together are held to maxClients, and the excess gets 503.
        if (m_heads.size() + m_clients.size() >= m_limits.maxClients) {
            Refuse(socket, 503, "Service Unavailable");
            continue;
        }
        m_heads.insert(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnTcpReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_heads.remove(socket)) socket->deleteLater();
        });
        // A head not judged within headTimeoutMs is aborted. The socket is the timer's context, so
        // the timer dies with it. The m_heads check skips sockets already refused, served or
        // handed on.
        QTimer::singleShot(m_limits.headTimeoutMs, socket, [this, socket] {
            if (m_heads.remove(socket)) {
                socket->abort();
                socket->deleteLater();
            }
        });
        if (socket->bytesAvailable() > 0) OnTcpReadyRead(socket);
    }
}

void CRemoteServer::Refuse(QTcpSocket* socket, int status, const char* reason) {
    // Leaving m_heads and dropping this server's connections stops the head timeout and the
    // disconnected lambda from acting on the socket again.
    m_heads.remove(socket);
    socket->disconnect(this);
    // Content-Length counts the body together with its trailing newline.
    const QByteArray body = QByteArray(reason) + '\n';
    socket->write(QStringLiteral("HTTP/1.1 %1 %2\r\nContent-Type: text/plain\r\nContent-Length: %3\r\n"
                                 "Connection: close\r\n\r\n")
                      .arg(status)
                      .arg(QLatin1String(reason))
                      .arg(body.size())
                      .toLatin1() +
                  body);
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The socket is deleted when the peer closes, or after 2 s at the latest.
    QTimer::singleShot(2000, socket, &QObject::deleteLater);
}

void CRemoteServer::OnTcpReadyRead(QTcpSocket* socket) {
    if (!m_heads.contains(socket)) return;
    // Peeked, not read: a WebSocket handshake is read again by the WebSocket server.
    const QByteArray data = socket->peek(kMaxHttpHeadBytes + 4);
    HttpHead head;
    switch (ParseHttpHead(data, &head)) {
        // An incomplete head waits for more data; the head timeout bounds this wait.
        case HeadStatus::kIncomplete:
            return;
        case HeadStatus::kTooLarge:
            return Refuse(socket, 431, "Request Header Fields Too Large");
        case HeadStatus::kBad:
            return Refuse(socket, 400, "Bad Request");
        case HeadStatus::kComplete:
            break;
    }
    // Every request that is not an upgrade is treated as a page request. Upgrades are accepted
    // only on /api.
    if (!head.IsWebSocketUpgrade()) return ServePage(socket, head);
    if (head.path != QLatin1String("/api")) return Refuse(socket, 404, "Not Found");
    // Whether the peer is on loopback is passed on, so the policy can judge local and LAN peers
    // differently.
    switch (CheckSocketAccess(head, socket->peerAddress().isLoopback(), m_policy)) {
        case Access::kAllowed:
            break;
        case Access::kBadHost:
            K9_FAIL("web remote: refused a connection for another host name");
            return Refuse(socket, 403, "Forbidden");
        case Access::kForeignOrigin:
            K9_FAIL("web remote: refused a connection from the web page %s",
                    head.Header("origin").left(200).constData());
            return Refuse(socket, 403, "Forbidden");
        case Access::kNoToken:
            K9_FAIL("web remote: refused a connection without the pairing token");
            return Refuse(socket, 401, "Unauthorized");
    }
    // The WebSocket server reads the head again from the socket, since it was only peeked. From
    // here the socket is no longer a head of this server.
    m_heads.remove(socket);
    socket->disconnect(this);
    m_ws->handleConnection(socket);
}

void CRemoteServer::ServePage(QTcpSocket* socket, const HttpHead& head) {
    // Checks run in order: access policy, then method, then path.
    if (CheckPageAccess(head, m_policy) != Access::kAllowed) return Refuse(socket, 403, "Forbidden");
    if (head.method != "GET" && head.method != "HEAD") return Refuse(socket, 405, "Method Not Allowed");
    const PageFile* file = nullptr;
    for (const PageFile& f : kPageFiles) {
        // The loop scans every entry, and the paths are distinct, so at most one matches.
        if (head.path == QLatin1String(f.path)) file = &f;
    }
    QFile resource(file ? QString::fromLatin1(file->resource) : QString());
    // When no path matched, the !file test decides before open is tried on the empty name.
    if (!file || !resource.open(QIODevice::ReadOnly)) return Refuse(socket, 404, "Not Found");
    const QByteArray body = resource.readAll();
    m_heads.remove(socket);
    socket->disconnect(this);
    QByteArray response =
        "HTTP/1.1 200 OK\r\nContent-Type: " + QByteArray(file->type) +
        "\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
        "Content-Security-Policy: default-src 'self'; connect-src 'self'; "
        "frame-ancestors 'none'\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n";
    // HEAD gets the same headers, Content-Length included, without the body.
    if (head.method == "GET") response += body;
    socket->write(response);
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Deleted when the peer closes, or after 5 s at the latest.
    QTimer::singleShot(5000, socket, &QObject::deleteLater);
}

void CRemoteServer::OnWebSocket() {
    while (QWebSocket* socket = m_ws->nextPendingConnection()) {
        // QWebSocket itself refuses messages and frames above the same byte limit as the Unix
        // socket's lines.
        socket->setMaxAllowedIncomingMessageSize(quint64(kMaxRemoteMessageBytes));
        socket->setMaxAllowedIncomingFrameSize(quint64(kMaxRemoteMessageBytes));
        Client* client = Add(socket);
        client->web = socket;
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
            auto it = m_clients.find(socket);
            if (it != m_clients.end()) OnMessage(*it.value(), text.toUtf8());
        });
        // Binary messages are parsed as JSON text just like text messages.
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray& data) {
            auto it = m_clients.find(socket);
            if (it != m_clients.end()) OnMessage(*it.value(), data);
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            Remove(socket);
            socket->deleteLater();
        });
    }
}

// --- messages --------------------------------------------------------------------------------

CRemoteServer::Client* CRemoteServer::Add(QObject* socket) {
    auto client = std::make_shared<Client>();
    // A new client starts with a full bucket, so it may send burst messages at once.
    client->tokens = m_limits.burst;
    client->refilledMs = NowMs();
    m_clients.insert(socket, client);
    return client.get();
}

void CRemoteServer::Remove(QObject* socket) { m_clients.remove(socket); }

bool CRemoteServer::TakeToken(Client& client) {
    const qint64 now = NowMs();
    // Tokens refill at perSecond per second, up to burst, and each message spends one. For
    // example, with burst 20 and perSecond 10, a client that spent all 20 tokens at once has 5
    // again after 500 ms.
    client.tokens = std::min<double>(m_limits.burst,
                                     client.tokens + (now - client.refilledMs) * m_limits.perSecond / 1000.0);
    client.refilledMs = now;
    if (client.tokens < 1) return false;
    client.tokens -= 1;
    return true;
}

void CRemoteServer::OnMessage(Client& client, const QByteArray& text) {
    // The limit applies before parsing, so bad messages cost a token too. A refused message is
    // answered with a null id because it was never read.
    if (!TakeToken(client)) {
        Send(client, RemoteErrorReply(QJsonValue::Null, {QStringLiteral("rate-limited"),
                                                         QStringLiteral("too many messages; slow down")}));
        return;
    }
    RemoteRequest request;
    RemoteError error;
    if (!ParseRemoteRequest(text, &request, &error)) {
        Send(client, RemoteErrorReply(request.id, error));
        return;
    }
    if (request.cmd == QLatin1String("subscribe") || request.cmd == QLatin1String("unsubscribe")) {
        static const QStringList kTopics{QStringLiteral("params"), QStringLiteral("levels"),
                                         QStringLiteral("device")};
        // Without an "events" array the request covers all three topics. An array with any unknown
        // name changes nothing and is refused. An empty array changes nothing and only reports the
        // current topics.
        QStringList topics = kTopics;
        const QJsonValue list = request.args.value(QLatin1String("events"));
        if (list.isArray()) {
            topics.clear();
            for (const QJsonValue& v : list.toArray()) {
                if (!kTopics.contains(v.toString())) {
                    Send(client,
                         RemoteErrorReply(request.id, {QStringLiteral("bad-request"),
                                                       QStringLiteral("events are params, levels, device")}));
                    return;
                }
                topics << v.toString();
            }
        }
        for (const QString& t : topics) {
            if (request.cmd == QLatin1String("subscribe")) {
                client.topics.insert(t);
            } else {
                client.topics.remove(t);
            }
        }
        // The reply lists the client's topics after the change, sorted because QSet has no order.
        QStringList now(client.topics.begin(), client.topics.end());
        now.sort();
        Send(client, RemoteReply(request.id,
                                 QJsonObject{{QStringLiteral("events"), QJsonArray::fromStringList(now)}}));
        return;
    }
    // The reply may come later (a change the card has yet to take): by then the client may be gone.
    std::weak_ptr<Client> weak;
    // Finds the shared_ptr that owns this Client, so the callback can hold only a weak reference.
    for (const std::shared_ptr<Client>& c : std::as_const(m_clients)) {
        if (c.get() == &client) weak = c;
    }
    m_api.Handle(request, [self = QPointer<CRemoteServer>(this), weak](const QJsonObject& reply) {
        // The reply is dropped if the client or the server is gone by the time the API answers.
        if (const std::shared_ptr<Client> c = weak.lock(); c && self) self->Send(*c, reply);
    });
}

void CRemoteServer::Send(Client& client, const QJsonObject& message) {
    const QByteArray text = RemoteText(message);
    if (client.local) {
        // A client whose unsent output already exceeds maxUnsent is aborted instead of being
        // written to, so its output stops growing.
        if (client.local->bytesToWrite() > m_limits.maxUnsent) {
            K9_FAIL("control socket: a client that reads nothing is dropped");
            client.local->abort();
            return;
        }
        client.local->write(text + '\n');
    } else if (client.web) {
        if (client.web->bytesToWrite() > m_limits.maxUnsent) {
            K9_FAIL("web remote: a client that reads nothing is dropped");
            client.web->abort();
            return;
        }
        // Replies and events reach WebSocket clients as text messages.
        client.web->sendTextMessage(QString::fromUtf8(text));
    }
}

void CRemoteServer::OnEvent(const QString& topic, const QJsonObject& event) {
    // Sending may drop a client; work on a copy of the list.
    const auto clients = m_clients.values();
    for (const std::shared_ptr<Client>& c : clients) {
        if (c->topics.contains(topic)) Send(*c, event);
    }
}

}  // namespace k9
