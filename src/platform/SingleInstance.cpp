/*
 * Keeps one running copy of the program per user and runtime folder. Acquire takes a lock file
 * without waiting. The process that gets it also listens on a local socket beside the lock. A
 * later process calls SendToFirst to write one line of three decimal numbers to that socket, then
 * waits for any reply. OnNewConnection reads each line; for a well-formed one it answers "ok" and
 * emits MessageReceived, and it drops any other connection. Release, also run by the destructor,
 * closes the server first and unlocks second.
 */
#include "platform/SingleInstance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include "core/base/Log.h"

namespace {

// One line, three decimal numbers; anything longer than this is not ours.
constexpr int kMaxLine = 64;

// Falls back to the system temporary folder when XDG_RUNTIME_DIR is unset, empty or names a folder
// that does not exist.
QString RuntimeFolder() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists()) dir = QDir::tempPath();
    return dir;
}

}  // namespace

CSingleInstance::CSingleInstance(QString guid, QString folder, QObject* parent)
    : QObject(parent), m_guid(std::move(guid)), m_folder(folder.isEmpty() ? RuntimeFolder() : folder) {}

CSingleInstance::~CSingleInstance() { Release(); }

// Gives "<folder>/k9panel-<guid>-<uid>"; the user id keeps users who share the temporary folder
// from meeting each other's guard.
QString CSingleInstance::BaseName() const {
    return QStringLiteral("%1/k9panel-%2-%3").arg(m_folder, m_guid).arg(static_cast<qulonglong>(getuid()));
}

QString CSingleInstance::LockPath() const { return BaseName() + QStringLiteral(".lock"); }
QString CSingleInstance::SocketPath() const { return BaseName() + QStringLiteral(".sock"); }

bool CSingleInstance::Acquire() {
    // A second call by the owner changes nothing and keeps the existing server.
    if (m_owner) return true;
    m_lock = std::make_unique<QLockFile>(LockPath());
    m_lock->setStaleLockTime(0);  // stale only when the owner process is gone
    // Zero timeout: a lock held by a live process fails at once instead of blocking start-up.
    if (!m_lock->tryLock(0)) {
        m_lastError = m_lock->error() == QLockFile::LockFailedError
                          ? QStringLiteral("held by another process")
                          : QStringLiteral("cannot create the lock file");
        // A held lock is the normal answer for a later instance, so only other errors are logged.
        if (m_lock->error() != QLockFile::LockFailedError)
            K9_FAIL("lock %s: %s", qPrintable(LockPath()), qPrintable(m_lastError));
        // Dropping the object here means a later Release finds no lock to unlock.
        m_lock.reset();
        return false;
    }
    m_owner = true;
    // A socket file left by a crashed owner would make listen() fail; we hold the lock, so it is ours.
    QLocalServer::removeServer(SocketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(SocketPath())) {
        // Still the first instance; only activation by a later start is lost.
        K9_FAIL("listen %s: %s", qPrintable(SocketPath()), qPrintable(m_server->errorString()));
    }
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    return true;
}

void CSingleInstance::OnNewConnection() {
    // Takes every connection queued since the last signal, not just one.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Waits for a whole line; a peer that sends more than kMaxLine bytes without a newline
            // is cut off instead of being buffered further.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxLine) socket->abort();
                return;
            }
            const QList<QByteArray> parts = socket->readLine(kMaxLine).trimmed().split(' ');
            bool ok[3] = {false, false, false};
            if (parts.size() == 3) {
                const unsigned message = parts[0].toUInt(&ok[0]);
                const quintptr wParam = parts[1].toULongLong(&ok[1]);
                const qintptr lParam = parts[2].toLongLong(&ok[2]);
                if (ok[0] && ok[1] && ok[2]) {
                    // The answer is flushed before the signal, so the sender's wait does not
                    // include the time the connected slot takes.
                    socket->write("ok\n");
                    socket->flush();
                    Q_EMIT MessageReceived(message, wParam, lParam);
                    return;
                }
            }
            K9_FAIL("malformed request from a later instance");
            socket->abort();
        });
    }
}

bool CSingleInstance::SendToFirst(unsigned message, uintptr_t wParam, intptr_t lParam, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(timeoutMs)) {
        m_lastError = socket.errorString();
        K9_FAIL("connect %s: %s", qPrintable(SocketPath()), qPrintable(m_lastError));
        return false;
    }
    const QByteArray line = QByteArray::number(message) + ' ' + QByteArray::number(qulonglong(wParam)) + ' ' +
                            QByteArray::number(qlonglong(lParam)) + '\n';
    if (socket.write(line) != line.size() || !socket.waitForBytesWritten(timeoutMs)) {
        m_lastError = socket.errorString();
        K9_FAIL("write: %s", qPrintable(m_lastError));
        return false;
    }
    // SendMessage is synchronous: wait for the first instance to take the message.
    if (!socket.waitForReadyRead(timeoutMs)) {
        m_lastError = QStringLiteral("no answer");
        K9_FAIL("no answer from the first instance");
        return false;
    }
    socket.disconnectFromServer();
    return true;
}

// Each part is checked first, so a second call, such as the destructor's after an explicit one,
// does nothing more.
void CSingleInstance::Release() {
    if (m_server) {
        // The server goes away while the lock is still held; a process that takes the lock
        // afterwards removes any leftover socket file before it listens.
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
    m_owner = false;
}
