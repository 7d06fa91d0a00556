// The web remote's port: who may connect (a table of requests), and live connections that are
// refused or misbehave while the port keeps serving.
#include <QFile>
#include <QJsonArray>
#include <QTcpSocket>
#include <QWebSocket>

#include "integration/remote/RemoteFixture.h"
#include "remote/RemoteAccess.h"
#include "remote/RemoteMessage.h"
#include "remote/RemoteToken.h"

namespace k9 {
namespace {

// Parses a whole request head and fails the current test, without stopping it, when the parse is
// not complete. The head is returned even then, so the table row still runs.
HttpHead Head(const QByteArray& text) {
    HttpHead head;
    EXPECT_EQ(ParseHttpHead(text, &head), HeadStatus::kComplete) << text.constData();
    return head;
}

// One table row: a label for the trace, the raw request head, whether the peer address is
// loopback, whether LAN access is on, and the verdict CheckSocketAccess must give.
struct AccessCase {
    const char* name;
    QByteArray head;
    bool loopbackPeer;
    bool allowLan;
    Access expected;
};

// The rows show that a foreign Origin is refused even with the token, that a Host name outside the
// policy's addresses is refused even with a matching Origin, and that a LAN Host is refused while
// LAN access is off. They also show that a same-host page on loopback needs no token, while a
// client with no Origin or a LAN page needs the exact token.
TEST(RemoteAccess, WhoMayOpenTheApi) {
    // The blank line at its end closes every head, so ParseHttpHead sees it as complete.
    const QByteArray upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\n\r\n";
    const AccessCase cases[] = {
        {"own page on this machine",
         "GET /api HTTP/1.1\r\nHost: 127.0.0.1:9747\r\nOrigin: http://127.0.0.1:9747\r\n" + upgrade, true,
         false, Access::kAllowed},
        {"own page as localhost",
         "GET /api HTTP/1.1\r\nHost: localhost:9747\r\nOrigin: http://localhost:9747\r\n" + upgrade, true,
         false, Access::kAllowed},
        {"own page over IPv6 loopback",
         "GET /api HTTP/1.1\r\nHost: [::1]:9747\r\nOrigin: http://[::1]:9747\r\n" + upgrade, true, false,
         Access::kAllowed},
        {"another web site",
         "GET /api?token=secret HTTP/1.1\r\nHost: 127.0.0.1:9747\r\nOrigin: https://evil.example\r\n" +
             upgrade,
         true, false, Access::kForeignOrigin},
        {"another port on this machine",
         "GET /api HTTP/1.1\r\nHost: 127.0.0.1:9747\r\nOrigin: http://127.0.0.1:8080\r\n" + upgrade, true,
         false, Access::kForeignOrigin},
        {"a sandboxed page", "GET /api HTTP/1.1\r\nHost: 127.0.0.1:9747\r\nOrigin: null\r\n" + upgrade, true,
         false, Access::kForeignOrigin},
        {"a name rebound to loopback",
         "GET /api HTTP/1.1\r\nHost: evil.example:9747\r\nOrigin: http://evil.example:9747\r\n" + upgrade,
         true, false, Access::kBadHost},
        {"a tool with the token", "GET /api?token=secret HTTP/1.1\r\nHost: 127.0.0.1:9747\r\n" + upgrade,
         true, false, Access::kAllowed},
        {"a tool without the token", "GET /api HTTP/1.1\r\nHost: 127.0.0.1:9747\r\n" + upgrade, true, false,
         Access::kNoToken},
        {"a tool with a wrong token", "GET /api?token=secreT HTTP/1.1\r\nHost: 127.0.0.1:9747\r\n" + upgrade,
         true, false, Access::kNoToken},
        {"a prefix of the token", "GET /api?token=secre HTTP/1.1\r\nHost: 127.0.0.1:9747\r\n" + upgrade, true,
         false, Access::kNoToken},
        {"a phone on the LAN without the token",
         "GET /api HTTP/1.1\r\nHost: 192.168.1.5:9747\r\nOrigin: http://192.168.1.5:9747\r\n" + upgrade,
         false, true, Access::kNoToken},
        {"a phone on the LAN with the token",
         "GET /api?token=secret HTTP/1.1\r\nHost: 192.168.1.5:9747\r\nOrigin: http://192.168.1.5:9747\r\n" +
             upgrade,
         false, true, Access::kAllowed},
        {"the LAN address while the LAN is off",
         "GET /api?token=secret HTTP/1.1\r\nHost: 192.168.1.5:9747\r\n" + upgrade, false, false,
         Access::kBadHost},
        {"an address not this machine's",
         "GET /api?token=secret HTTP/1.1\r\nHost: 192.168.1.9:9747\r\n" + upgrade, false, true,
         Access::kBadHost},
        {"no Host at all", "GET /api?token=secret HTTP/1.1\r\n" + upgrade, true, false, Access::kBadHost},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(c.name);
        AccessPolicy policy{9747,
                            c.allowLan,
                            {QStringLiteral("127.0.0.1"), QStringLiteral("192.168.1.5")},
                            QStringLiteral("secret")};
        EXPECT_EQ(CheckSocketAccess(Head(c.head), c.loopbackPeer, policy), c.expected);
    }
}

TEST(RemoteAccess, RequestHeads) {
    HttpHead head;
    // No blank line has arrived yet, so more input is awaited.
    EXPECT_EQ(ParseHttpHead("GET / HTTP/1.1\r\nHost: x", &head), HeadStatus::kIncomplete);
    // kMaxHttpHeadBytes bytes after the request line, with no end marker, exceed the limit before
    // the head can finish.
    EXPECT_EQ(ParseHttpHead("GET / HTTP/1.1\r\n" + QByteArray(kMaxHttpHeadBytes, 'a'), &head),
              HeadStatus::kTooLarge);
    // A request line without a version, an absolute URL as the target, and a header line without a
    // colon are all rejected.
    EXPECT_EQ(ParseHttpHead("GET /\r\n\r\n", &head), HeadStatus::kBad);
    EXPECT_EQ(ParseHttpHead("GET http://x/ HTTP/1.1\r\n\r\n", &head), HeadStatus::kBad);
    EXPECT_EQ(ParseHttpHead("GET / HTTP/1.1\r\nno colon\r\n\r\n", &head), HeadStatus::kBad);
    // Header names match regardless of case ("HOST" found as "host"), values are trimmed, the
    // token is percent-decoded ("t%20k" gives "t k"), and the bytes after the head are ignored.
    ASSERT_EQ(ParseHttpHead("GET /api?a=1&token=t%20k HTTP/1.1\r\nHOST:  h:1 \r\n\r\nbody", &head),
              HeadStatus::kComplete);
    EXPECT_EQ(head.path, QStringLiteral("/api"));
    EXPECT_EQ(head.token, QStringLiteral("t k"));
    EXPECT_EQ(head.Header("host"), QByteArray("h:1"));
}

TEST(RemoteToken, PrivateStableAndRepaired) {
    QTemporaryDir dir;
    const QString token = LoadOrCreateRemoteToken(dir.path());
    ASSERT_EQ(token.size(), 64);
    const QString path = RemoteTokenPath(dir.path());
    // The User bits describe whoever runs the test. With them masked away, owner read and write
    // must be the only bits left, so group and others get none.
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(LoadOrCreateRemoteToken(dir.path()), token);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a token");
    }
    // A file that no longer holds a valid token is replaced with a new 64-character token instead
    // of being returned.
    const QString repaired = LoadOrCreateRemoteToken(dir.path());
    EXPECT_EQ(repaired.size(), 64);
    EXPECT_NE(repaired, token);
    EXPECT_NE(RenewRemoteToken(dir.path()), repaired);
}

class RemoteWebTest : public RemoteFixture {
  protected:
    void SetUp() override {
        RemoteFixture::SetUp();
        // Port 0 lets the system choose a free port, which WebPort then reports. LAN access is
        // off.
        ASSERT_TRUE(m_server->StartWeb(0, false, QString::fromLatin1(kToken)));
        m_base = QStringLiteral("127.0.0.1:%1").arg(m_server->WebPort());
    }

    // Opens a WebSocket; true when the handshake went through.
    bool Open(QWebSocket& ws, const QString& query) {
        ws.open(QUrl(QStringLiteral("ws://%1/api%2").arg(m_base, query)));
        // Either a finished handshake or a refusal ends the wait, so refused connections return
        // false instead of hanging.
        test::WaitFor([&] {
            return ws.state() == QAbstractSocket::ConnectedState ||
                   ws.state() == QAbstractSocket::UnconnectedState;
        });
        return ws.state() == QAbstractSocket::ConnectedState;
    }

    // A request and its reply on an open WebSocket.
    QJsonObject Ask(QWebSocket& ws, const QByteArray& text) {
        QJsonObject reply;
        // Only messages that carry "ok" count as the reply, so other messages on the socket are
        // skipped. The connection is dropped afterwards because the lambda refers to the local
        // reply.
        auto c = QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString& m) {
            const QJsonObject o = QJsonDocument::fromJson(m.toUtf8()).object();
            if (o.contains(QLatin1String("ok"))) reply = o;
        });
        ws.sendTextMessage(QString::fromUtf8(text));
        // When no reply arrives before WaitFor gives up, an empty object is returned.
        test::WaitFor([&] { return !reply.isEmpty(); });
        QObject::disconnect(c);
        return reply;
    }

    // A plain HTTP exchange; the whole response.
    QByteArray Http(const QByteArray& request) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_server->WebPort());
        test::WaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; });
        s.write(request);
        QByteArray response;
        // The response counts as complete only once the server closes the connection. The last
        // readAll picks up bytes that came with the close.
        test::WaitFor([&] {
            response += s.readAll();
            return s.state() == QAbstractSocket::UnconnectedState;
        });
        return response + s.readAll();
    }

    // True only when a new same-host connection without a token completes its handshake and a get
    // request returns ok true.
    bool StillServes() {
        // The constructor argument is the page origin sent with the handshake, here the server's
        // own address.
        QWebSocket ws(QStringLiteral("http://") + m_base);
        if (!Open(ws, QString())) return false;
        return Ask(ws, R"({"cmd":"get","params":["EQ_1"]})")[QStringLiteral("ok")].toBool();
    }

    QString m_base;
};

TEST_F(RemoteWebTest, TheOwnPageConnectsWithoutTheToken) {
    QWebSocket ws(QStringLiteral("http://") + m_base);
    ASSERT_TRUE(Open(ws, QString()));
    const QJsonObject d = Ask(ws, R"({"id":1,"cmd":"describe"})")[QStringLiteral("result")].toObject();
    EXPECT_EQ(d[QStringLiteral("parameters")].toArray().size(), kParamCount);
    EXPECT_EQ(d[QStringLiteral("knobs")].toArray().size(), 10);
    EXPECT_EQ(d[QStringLiteral("effects")].toArray().size(), 12);
    // The expected counts: kParamCount parameters, 10 knobs and 12 effects.
    EXPECT_FALSE(d[QStringLiteral("padsAvailable")].toBool());
}

TEST_F(RemoteWebTest, RefusedConnectionsLeaveThePortServing) {
    struct Case {
        const char* name;
        QString origin;
        QString query;
    };
    const Case refused[] = {
        {"wrong token", QString(), QStringLiteral("?token=0000")},
        {"no token", QString(), QString()},
        {"foreign origin with the token", QStringLiteral("https://evil.example"),
         QStringLiteral("?token=") + QLatin1String(kToken)},
    };
    // After each refusal the port must still accept a valid client. The last step shows that a
    // client with no origin and the right token still connects.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        QWebSocket ws(c.origin);
        EXPECT_FALSE(Open(ws, c.query));
        EXPECT_TRUE(StillServes());
    }
    QWebSocket tool;
    EXPECT_TRUE(Open(tool, QStringLiteral("?token=") + QLatin1String(kToken)));
}

TEST_F(RemoteWebTest, AHugeMessageEndsOnlyItsConnection) {
    QWebSocket ws(QStringLiteral("http://") + m_base);
    ASSERT_TRUE(Open(ws, QString()));
    // A 10 MiB text message. The wait below allows 10000 ms because sending it takes time.
    ws.sendTextMessage(QString(10 * 1024 * 1024, QLatin1Char('x')));
    EXPECT_TRUE(test::WaitFor([&] { return ws.state() == QAbstractSocket::UnconnectedState; }, 10000));
    EXPECT_EQ(ws.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    EXPECT_TRUE(StillServes());
}

TEST_F(RemoteWebTest, GarbageJsonGetsAnErrorAndTheConnectionStaysUsable) {
    QWebSocket ws(QStringLiteral("http://") + m_base);
    ASSERT_TRUE(Open(ws, QString()));
    const QJsonObject bad = Ask(ws, "{{{ not json");
    // The default of true makes a reply without "ok" fail too.
    EXPECT_FALSE(bad[QStringLiteral("ok")].toBool(true));
    EXPECT_EQ(bad[QStringLiteral("error")].toObject()[QStringLiteral("code")].toString(),
              QStringLiteral("bad-json"));
    const QJsonObject good = Ask(ws, R"({"id":2,"cmd":"set","param":"话筒音量","raw":8})");
    EXPECT_TRUE(good[QStringLiteral("ok")].toBool());
    // The set is applied to the simulator asynchronously, so the test waits for parameter 0 to
    // reach 8.
    EXPECT_TRUE(test::WaitFor([&] { return m_sim->GetParam(0) == 8; }));
}

TEST_F(RemoteWebTest, ThePageIsServedOnlyUnderTheOwnName) {
    // Under its own Host the page is served with a Content-Security-Policy and a reference to
    // remote.js. A foreign Host gets 403, a path climbing above the root gets 404, POST gets 405,
    // an unparseable request gets 400, and a 20000-byte head without an end gets 431.
    const QByteArray page = Http("GET / HTTP/1.1\r\nHost: " + m_base.toLatin1() + "\r\n\r\n");
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK")) << page.left(200).constData();
    EXPECT_TRUE(page.contains("remote.js"));
    EXPECT_TRUE(page.contains("Content-Security-Policy"));
    EXPECT_TRUE(Http("GET /remote.js HTTP/1.1\r\nHost: " + m_base.toLatin1() + "\r\n\r\n")
                    .startsWith("HTTP/1.1 200"));
    const QByteArray port = QByteArray::number(m_server->WebPort());
    EXPECT_TRUE(Http("GET / HTTP/1.1\r\nHost: evil.example:" + port + "\r\n\r\n").startsWith("HTTP/1.1 403"));
    EXPECT_TRUE(Http("GET /../../etc/passwd HTTP/1.1\r\nHost: " + m_base.toLatin1() + "\r\n\r\n")
                    .startsWith("HTTP/1.1 404"));
    EXPECT_TRUE(
        Http("POST / HTTP/1.1\r\nHost: " + m_base.toLatin1() + "\r\n\r\n").startsWith("HTTP/1.1 405"));
    EXPECT_TRUE(Http("garbage\r\n\r\n").startsWith("HTTP/1.1 400"));
    EXPECT_TRUE(Http("GET / HTTP/1.1\r\n" + QByteArray(20000, 'a')).startsWith("HTTP/1.1 431"));
    EXPECT_TRUE(StillServes());
}

}  // namespace
}  // namespace k9
