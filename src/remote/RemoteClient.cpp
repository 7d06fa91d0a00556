/*
 * Blocking client for the control socket. Request tags each request with a new integer id, writes
 * it as one line, then reads lines until one carries that id, skipping events and other replies.
 * Bytes after the matching line stay in m_buffer for the next call.
 */
#include "remote/RemoteClient.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

#include "remote/RemoteMessage.h"
#include "remote/RemoteServer.h"

namespace k9 {

bool CRemoteClient::Connect(const QString& path, int timeoutMs) {
    const QString where = path.isEmpty() ? RemoteSocketPath() : path;
    if (where.isEmpty()) return false;
    m_socket.connectToServer(where);
    return m_socket.waitForConnected(timeoutMs);
}

bool CRemoteClient::Request(QJsonObject request, QJsonObject* reply, QString* error, int timeoutMs) {
    const int id = m_nextId++;
    request.insert(QStringLiteral("id"), id);
    m_socket.write(RemoteText(request) + '\n');
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        qsizetype newline = m_buffer.indexOf('\n');
        while (newline >= 0) {
            const QByteArray line = m_buffer.left(newline);
            m_buffer.remove(0, newline + 1);
            const QJsonObject message = QJsonDocument::fromJson(line).object();
            // Events and unparsable lines have no numeric id and read as -1. Ids start at 1, so
            // such lines never match.
            if (message.value(QLatin1String("id")).toInt(-1) == id) {
                *reply = message;
                return true;
            }
            newline = m_buffer.indexOf('\n');
        }
        // A closed connection ends the wait only after every received byte has been moved into the
        // buffer.
        if (m_socket.state() != QLocalSocket::ConnectedState && m_socket.bytesAvailable() == 0) {
            *error = QStringLiteral("the panel closed the connection");
            return false;
        }
        if (m_socket.bytesToWrite() > 0)
            m_socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
        if (m_socket.bytesAvailable() == 0)
            m_socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        m_buffer += m_socket.readAll();
        // Unmatched data is capped at 16 × 64 KiB = 1 MiB.
        if (m_buffer.size() > 16 * kMaxRemoteMessageBytes) {
            *error = QStringLiteral("the panel's reply is too large");
            return false;
        }
    }
    *error = QStringLiteral("the panel did not answer within %1 ms").arg(timeoutMs);
    return false;
}

}  // namespace k9
