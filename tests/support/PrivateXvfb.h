#pragma once
// A private Xvfb display for one test: Xvfb picks a free display itself (-displayfd), so tests
// running side by side never see each other's key grabs or key presses. DISPLAY points at it while
// the object lives. Skip the test when Available() is false.
//
// Xvfb resets itself whenever its last client leaves, and refuses connections while it does; the
// probe connection is therefore kept open and the server told not to reset, or a test connecting
// right after the probe can find the display gone for a moment.

#include <xcb/xcb.h>

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

namespace k9test {

class PrivateXvfb {
  public:
    PrivateXvfb() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        m_oldDisplay = qgetenv("DISPLAY");
        m_process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!m_process.waitForStarted(5000)) return;
        QByteArray number;
        while (!number.contains('\n') && m_process.waitForReadyRead(10000))
            number += m_process.readAllStandardOutput();
        if (!number.contains('\n')) return;
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        for (int i = 0; i < 100; ++i) {
            xcb_connection_t* c = xcb_connect(qPrintable(m_display), nullptr);
            if (c && !xcb_connection_has_error(c)) {
                m_probe = c;
                m_ready = true;
                break;
            }
            if (c) xcb_disconnect(c);
            QThread::msleep(30);
        }
        if (m_ready) qputenv("DISPLAY", m_display.toUtf8());
    }
    ~PrivateXvfb() {
        if (m_probe) xcb_disconnect(m_probe);
        if (m_process.state() == QProcess::Running) {
            m_process.terminate();
            m_process.waitForFinished(3000);
        }
        if (m_oldDisplay.isEmpty()) {
            qunsetenv("DISPLAY");
        } else {
            qputenv("DISPLAY", m_oldDisplay);
        }
    }
    bool Available() const { return m_ready; }
    const QString& Display() const { return m_display; }

    // Runs xdotool on this display; true when it exited 0.
    bool XdoTool(const QStringList& args) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

  private:
    QProcess m_process;
    QString m_display;
    QByteArray m_oldDisplay;
    bool m_ready = false;
    xcb_connection_t* m_probe = nullptr;
};

}  // namespace k9test
