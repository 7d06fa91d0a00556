#pragma once
// The messages of the panel's control API: one JSON object per message, a line of its own on the
// Unix socket, a text message on the WebSocket.
//
//   request  {"id": any (echoed), "cmd": "get", ...arguments}
//   reply    {"id": ..., "ok": true, "result": {...}}  or  {"id": ..., "ok": false,
//            "error": {"code": "bad-json", "message": "..."}}
//   event    {"event": "params" | "levels" | "device", ...}
//
// Pure functions, safe on any thread. Every fault of an incoming message becomes an error reply; the
// connection that sent it stays usable.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace k9 {

// A message longer than this is refused without being parsed (a whole state fits in a few KiB).
constexpr qsizetype kMaxRemoteMessageBytes = 64 * 1024;

struct RemoteRequest {
    QJsonValue id;  // echoed in the reply; null when the request carried none
    QString cmd;
    QJsonObject args;  // the whole request object
};

struct RemoteError {
    QString code;  // "bad-json", "too-large", "bad-request", "unknown-command", ...
    QString message;
};

// Reads one message. False with the error (and whatever id could be read) when the text is too
// large, not JSON, not an object, or lacks a string "cmd".
bool ParseRemoteRequest(const QByteArray& text, RemoteRequest* request, RemoteError* error);

QJsonObject RemoteReply(const QJsonValue& id, const QJsonObject& result);
QJsonObject RemoteErrorReply(const QJsonValue& id, const RemoteError& error);
// Compact JSON text without the line end.
QByteArray RemoteText(const QJsonObject& message);

}  // namespace k9
