/*
 * Parses an HTTP request head and decides from its Host, Origin and token whether the page or the
 * WebSocket may be served. ParseHttpHead fills an HttpHead that both checks read. CheckPageAccess
 * looks only at Host. CheckSocketAccess also checks Origin, and it asks for the token unless the
 * request comes from the own page on a loopback peer.
 */
#include "remote/RemoteAccess.h"

#include <QHostAddress>
#include <QUrl>
#include <QUrlQuery>

namespace k9 {

QByteArray HttpHead::Header(const char* name) const {
    // Returns the first header of that name; the parser lower-cased the names, so callers pass
    // lower-case names.
    for (const auto& [key, value] : headers) {
        if (key == name) return value;
    }
    return {};
}

bool HttpHead::HasHeader(const char* name) const {
    for (const auto& h : headers) {
        if (h.first == name) return true;
    }
    return false;
}

bool HttpHead::IsWebSocketUpgrade() const {
    return Header("upgrade").toLower() == "websocket" && Header("connection").toLower().contains("upgrade");
}

HeadStatus ParseHttpHead(const QByteArray& data, HttpHead* head) {
    *head = HttpHead{};
    const qsizetype end = data.indexOf("\r\n\r\n");
    // Before the blank line arrives, the head is refused only once the buffer already exceeds the
    // limit.
    if (end < 0) return data.size() > kMaxHttpHeadBytes ? HeadStatus::kTooLarge : HeadStatus::kIncomplete;
    if (end > kMaxHttpHeadBytes) return HeadStatus::kTooLarge;
    // Split on LF with each line trimmed, which also drops the CR of CRLF endings.
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> request = lines[0].trimmed().split(' ');
    if (request.size() != 3 || !request[2].startsWith("HTTP/1.")) return HeadStatus::kBad;
    head->method = request[0];
    head->target = request[1];
    // Only targets that start with a path are taken; "*" and absolute URLs are refused.
    if (!head->target.startsWith('/')) return HeadStatus::kBad;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // A line without a colon, or starting with one, makes the whole head bad.
        if (colon <= 0) return HeadStatus::kBad;
        head->headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    const QUrl url(QString::fromLatin1(head->target), QUrl::StrictMode);
    if (!url.isValid()) return HeadStatus::kBad;
    head->path = url.path();
    head->token = QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    return HeadStatus::kComplete;
}

namespace {

bool IsLoopbackName(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// "host:port" → host (without IPv6 brackets) and port; false when malformed.
bool SplitHostPort(const QString& text, QString* host, int* port) {
    // Uses the last colon, so "[::1]:9747" splits into "[::1]" and 9747; a text ending in ']' is a
    // bracketed address with no port.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0 || text.endsWith(QLatin1Char(']'))) return false;
    bool ok = false;
    *port = text.mid(colon + 1).toInt(&ok);
    if (!ok) return false;
    *host = text.left(colon);
    if (host->startsWith(QLatin1Char('['))) {
        if (!host->endsWith(QLatin1Char(']'))) return false;
        *host = host->mid(1, host->size() - 2);
    }
    return !host->isEmpty();
}

bool IsOwnHostName(const QString& host, const AccessPolicy& policy) {
    if (IsLoopbackName(host)) return true;
    if (!policy.allowLan) return false;
    const QHostAddress address(host);
    if (address.isNull()) return false;  // names other than localhost could point anywhere
    for (const QString& own : policy.localAddresses) {
        // TolerantConversion lets an IPv4-mapped IPv6 address equal its IPv4 form.
        if (QHostAddress(own).isEqual(address, QHostAddress::TolerantConversion)) return true;
    }
    return false;
}

}  // namespace

bool IsOwnHost(const QByteArray& host, const AccessPolicy& policy) {
    QString name;
    int port = 0;
    if (!SplitHostPort(QString::fromLatin1(host), &name, &port)) return false;
    return port == policy.port && IsOwnHostName(name, policy);
}

bool TokenMatches(const QString& given, const QString& expected) {
    if (expected.isEmpty()) return false;
    const QByteArray a = given.toUtf8();
    const QByteArray b = expected.toUtf8();
    // A length difference alone makes diff nonzero, as with "ab" against "abc".
    unsigned diff = unsigned(a.size() ^ b.size());
    // The loop always runs the expected length; a shorter given text is padded with zeros.
    for (qsizetype i = 0; i < b.size(); ++i)
        diff |= unsigned(uint8_t(i < a.size() ? a[i] : 0) ^ uint8_t(b[i]));
    return diff == 0;
}

Access CheckPageAccess(const HttpHead& head, const AccessPolicy& policy) {
    return IsOwnHost(head.Header("host"), policy) ? Access::kAllowed : Access::kBadHost;
}

Access CheckSocketAccess(const HttpHead& head, bool peerIsLoopback, const AccessPolicy& policy) {
    if (!IsOwnHost(head.Header("host"), policy)) return Access::kBadHost;
    bool ownPage = false;
    if (head.HasHeader("origin")) {
        const QByteArray origin = head.Header("origin");
        if (!origin.startsWith("http://") || !IsOwnHost(origin.mid(7), policy)) return Access::kForeignOrigin;
        ownPage = true;
    }
    if (ownPage && peerIsLoopback) return Access::kAllowed;
    // A client without an Origin header, or the own page reached from a non-loopback peer, needs
    // the token.
    return TokenMatches(head.token, policy.token) ? Access::kAllowed : Access::kNoToken;
}

}  // namespace k9
