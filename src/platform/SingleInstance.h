#pragma once
// The single-instance guard of the desktop program: the stand-in for the named mutex plus
// FindWindow/SendMessage(1125, 5).
//
// The first process holds a QLockFile named after the guard's GUID and the user id for its whole
// life and listens on a QLocalServer whose socket lives beside it; a later process finds the lock
// held, connects and sends one activation message (message, wParam, lParam as three decimal
// numbers on a line), then exits. A lock left by a crashed process is taken over (QLockFile checks
// that its owner is still alive). Both files live in $XDG_RUNTIME_DIR (or the temporary folder
// when it is unset), so each login session and each test with its own runtime folder is separate.
// UI-thread object: create, use and destroy it on the thread that runs the event loop.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class QLocalServer;

class CSingleInstance : public QObject {
    Q_OBJECT
  public:
    // `guid` names the guard ("{98B8A6B3-…}"); `folder` overrides the runtime folder (tests).
    explicit CSingleInstance(QString guid, QString folder = {}, QObject* parent = nullptr);
    ~CSingleInstance() override;

    // Takes the guard. True when this process is the first one; it then listens for activations.
    // False when another live process holds it (or the lock cannot be created; see LastError()).
    bool Acquire();
    bool IsOwner() const { return m_owner; }

    // Second process: sends (message, wParam, lParam) to the first one and waits until it was
    // written (at most timeoutMs). False when nobody listens.
    bool SendToFirst(unsigned message, uintptr_t wParam, intptr_t lParam, int timeoutMs = 2000);

    // Lets go of the guard (also done by the destructor).
    void Release();

    QString LockPath() const;
    QString SocketPath() const;
    const QString& LastError() const { return m_lastError; }

  Q_SIGNALS:
    // A later process asked for something (1125 with wParam 5 = activate the main window).
    void MessageReceived(unsigned message, quintptr wParam, qintptr lParam);

  private:
    void OnNewConnection();
    QString BaseName() const;

    QString m_guid;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;  // child of this
    bool m_owner = false;
    QString m_lastError;
};
