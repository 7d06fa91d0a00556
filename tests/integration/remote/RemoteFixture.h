#pragma once
// A panel's card link (simulated card, card worker as in the panel) with the control API served on
// a private runtime folder, and helpers to talk to it as clients do.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include "core/device/NvAudioProtocol.h"
#include "core/model/CardConnection.h"
#include "core/model/CardStack.h"
#include "core/model/WorkSpace.h"
#include "remote/RemoteApi.h"
#include "remote/RemoteServer.h"
#include "sim/CardSimulator.h"
#include "sim/CardSimulatorSource.h"
#include "support/WaitFor.h"

namespace k9 {

struct ProcessResult {
    int code = -1;
    QString out;
    QString err;
};

class RemoteFixture : public ::testing::Test {
  protected:
    static constexpr const char* kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

    void SetUp() override {
        ASSERT_TRUE(m_runtime.isValid() && m_data.isValid());
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        m_sim = std::make_shared<CardSimulator>();
        CCardStack::Options options{m_data.filePath(QStringLiteral("NVK9MAXCFG.db")), false};
        options.cardWorker = true;
        m_stack = std::make_unique<CCardStack>(std::make_unique<CardSimulatorSource>(m_sim), options);
        m_stack->WorkSpace().SetEventSender(&m_sender);
        ASSERT_TRUE(m_stack->Connection().ConnectAtStart());
        // The greeting and the state read run on the card worker; the tests start from a ready card.
        ASSERT_TRUE(test::WaitFor([this] { return m_stack->WorkSpace().IsReady(); }));
        m_api = std::make_unique<CRemoteApi>(
            m_stack->WorkSpace(), [this](QObject* context, CRemoteApi::DeviceInfoDone done) {
                return m_stack->QueryDeviceInfo(
                    context, [done = std::move(done)](bool ok, const CCardStack::DeviceInfoReply& reply) {
                        done(ok, reply.data());
                    });
            });
        m_server = std::make_unique<CRemoteServer>(*m_api);
        ASSERT_TRUE(m_server->StartSocket(RemoteSocketPath()));
        m_sim->ClearTraffic();
    }

    void TearDown() override {
        m_server.reset();
        m_api.reset();
        m_stack.reset();
        if (m_oldRuntime.isNull()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
        }
    }

    CWorkSpace& Ws() { return m_stack->WorkSpace(); }

    // Runs the built k9ctl (without --simulate: it looks for the panel) while this thread keeps
    // serving the socket.
    ProcessResult RunK9ctl(QStringList args) {
        args << QStringLiteral("--data-dir") << m_data.path();
        QProcess p;
        p.start(QStringLiteral(K9_BINARY_DIR "/src/k9ctl"), args);
        EXPECT_TRUE(test::WaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // A line-protocol client of the Unix socket.
    struct LineClient {
        QLocalSocket socket;
        QByteArray buffer;
        bool Connect() {
            socket.connectToServer(RemoteSocketPath());
            return test::WaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; });
        }
        void Write(const QByteArray& bytes) { socket.write(bytes); }
        void Send(const QJsonObject& o) { Write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'); }
        // The next message that satisfies `match`, skipping others; empty after `ms`.
        QJsonObject Next(const std::function<bool(const QJsonObject&)>& match, int ms = 5000) {
            QJsonObject found;
            test::WaitFor(
                [&] {
                    if (!found.isEmpty()) return true;  // asked once more after the match
                    buffer += socket.readAll();
                    qsizetype nl;
                    while ((nl = buffer.indexOf('\n')) >= 0) {
                        const QJsonObject o = QJsonDocument::fromJson(buffer.left(nl)).object();
                        buffer.remove(0, nl + 1);
                        if (match(o)) {
                            found = o;
                            return true;
                        }
                    }
                    return false;
                },
                ms);
            return found;
        }
        QJsonObject Reply(int id) {
            return Next([id](const QJsonObject& o) { return o.value(QLatin1String("id")).toInt(-1) == id; });
        }
        QJsonObject AnyReply() {
            return Next([](const QJsonObject& o) { return o.contains(QLatin1String("ok")); });
        }
    };

    QTemporaryDir m_runtime;
    QTemporaryDir m_data;
    QByteArray m_oldRuntime;
    QObject m_sender;
    std::shared_ptr<CardSimulator> m_sim;
    std::unique_ptr<CCardStack> m_stack;
    std::unique_ptr<CRemoteApi> m_api;
    std::unique_ptr<CRemoteServer> m_server;
};

}  // namespace k9
