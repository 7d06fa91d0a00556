/*
 * Reads and builds the control API's messages. A request text is size-checked, parsed and checked
 * into id, cmd and the whole argument object. Replies wrap either a result or an error code and
 * message beside the echoed id.
 */
#include "remote/RemoteMessage.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace k9 {

bool ParseRemoteRequest(const QByteArray& text, RemoteRequest* request, RemoteError* error) {
    *request = RemoteRequest{};
    // The size check comes before fromJson, so oversized text is never parsed.
    if (text.size() > kMaxRemoteMessageBytes) {
        *error = {QStringLiteral("too-large"),
                  QStringLiteral("messages are limited to %1 bytes").arg(kMaxRemoteMessageBytes)};
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error = {QStringLiteral("bad-json"),
                  QStringLiteral("not JSON: %1 at offset %2").arg(parse.errorString()).arg(parse.offset)};
        return false;
    }
    if (!doc.isObject()) {
        *error = {QStringLiteral("bad-request"), QStringLiteral("a message is a JSON object")};
        return false;
    }
    request->args = doc.object();
    request->id = request->args.value(QLatin1String("id"));
    // A request without "id" gets null, so every reply carries an "id" key. Failures after this
    // point still echo the id that was read.
    if (request->id.isUndefined()) request->id = QJsonValue::Null;
    const QJsonValue cmd = request->args.value(QLatin1String("cmd"));
    // An empty string counts as missing, like a number or an object in "cmd".
    if (!cmd.isString() || cmd.toString().isEmpty()) {
        *error = {QStringLiteral("bad-request"), QStringLiteral("\"cmd\" (a string) is missing")};
        return false;
    }
    request->cmd = cmd.toString();
    return true;
}

QJsonObject RemoteReply(const QJsonValue& id, const QJsonObject& result) {
    return QJsonObject{
        {QStringLiteral("id"), id}, {QStringLiteral("ok"), true}, {QStringLiteral("result"), result}};
}

QJsonObject RemoteErrorReply(const QJsonValue& id, const RemoteError& error) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("ok"), false},
                       {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), error.code},
                                                             {QStringLiteral("message"), error.message}}}};
}

QByteArray RemoteText(const QJsonObject& message) {
    // Compact output has no line breaks inside, which lets each message be exactly one line on the
    // Unix socket.
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

}  // namespace k9
