#pragma once
// CRemoteClient: one connection to a running panel's control socket, used by k9ctl so that the
// panel and k9ctl never open the card at the same time. Requests block with a time bound.
// One thread (the caller's).

#include <QByteArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QString>

namespace k9 {

class CRemoteClient {
  public:
    // True when a panel answers at `path` (RemoteSocketPath() when empty).
    bool Connect(const QString& path = {}, int timeoutMs = 500);
    bool IsConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }
    // Sends `request` ("id" is filled in) and waits for its reply, skipping events. False with a
    // message when the panel does not answer in time or the connection ends; *reply is the whole
    // reply object (check its "ok").
    bool Request(QJsonObject request, QJsonObject* reply, QString* error, int timeoutMs = 10000);

  private:
    QLocalSocket m_socket;
    QByteArray m_buffer;
    int m_nextId = 1;
};

}  // namespace k9
