#pragma once
// Who may use the panel's HTTP port: the parsing of a request head and the decision on it, kept
// apart from the sockets so that both can be tested (and fuzzed) on their own.
//
// The rules:
// - The Host header must name the panel by a loopback name or address (or, with the LAN allowed,
//   one of this machine's own addresses) and the panel's port, so a site whose name is made to
//   resolve to 127.0.0.1 cannot reach the page or the API.
// - A WebSocket request with an Origin header must come from the panel's own page (same host rules,
//   same port, plain http); any other origin is refused, token or not.
// - Every WebSocket connection presents the pairing token ("?token=..."), except the panel's own
//   page opened on this machine (loopback peer and own origin).
// Pure functions, safe on any thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace k9 {

// A request head longer than this is refused before it is parsed.
constexpr qsizetype kMaxHttpHeadBytes = 8 * 1024;

struct HttpHead {
    QByteArray method;
    QByteArray target;                                 // as sent: path and query
    QString path;                                      // decoded path without the query
    QString token;                                     // the "token" query item, if any
    QList<std::pair<QByteArray, QByteArray>> headers;  // names in lower case
    QByteArray Header(const char* name) const;         // empty when absent
    bool HasHeader(const char* name) const;
    bool IsWebSocketUpgrade() const;
};

enum class HeadStatus { kIncomplete, kComplete, kBad, kTooLarge };

// Reads the head from the start of `data` (which may hold more); kIncomplete until the blank line.
HeadStatus ParseHttpHead(const QByteArray& data, HttpHead* head);

struct AccessPolicy {
    quint16 port = 0;
    bool allowLan = false;
    QStringList localAddresses;  // this machine's addresses (with the LAN allowed)
    QString token;               // the pairing token; empty: no client without the panel's page
};

enum class Access {
    kAllowed,
    kBadHost,        // 403: the Host header does not name the panel
    kForeignOrigin,  // 403: a web page of another site
    kNoToken,        // 401: the token is missing or wrong
};

// Whether `host` ("127.0.0.1:9747", "[::1]:9747", "localhost:9747") names the panel.
bool IsOwnHost(const QByteArray& host, const AccessPolicy& policy);
// The page request (plain HTTP) and the WebSocket request.
Access CheckPageAccess(const HttpHead& head, const AccessPolicy& policy);
Access CheckSocketAccess(const HttpHead& head, bool peerIsLoopback, const AccessPolicy& policy);
// Compares in time that does not depend on where the texts differ.
bool TokenMatches(const QString& given, const QString& expected);

}  // namespace k9
