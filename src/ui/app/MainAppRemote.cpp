// The control API of the running panel: the Unix socket k9ctl and stream tools use, and the web
// remote's port with its page (off unless "Remote"/"Enabled" or --remote).
#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInterface>

#include "core/base/Log.h"
#include "core/model/CardStack.h"
#include "core/model/WorkSpace.h"
#include "remote/RemoteApi.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteToken.h"
#include "ui/app/MainApp.h"

namespace k9 {

namespace {

// Every key read or written here ("Enabled", "AllowLan", "Port") lives in this one profile
// section, so StartRemote, SetWebRemote and WebRemoteText all see the same values.
const QString kSection = QStringLiteral("Remote");
constexpr int kDefaultPort = 9747;

// Returns the first IPv4 address in interface order that is neither loopback nor link-local, or an
// empty string when there is none. In that case WebRemoteText leaves out the LAN lines.
QString LanAddress() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLinkLocal())
            return a.toString();
    }
    return {};
}

}  // namespace

void CMainApp::StartRemote() {
    // Without a card nothing is built, so RemoteApi() stays null and the main window never
    // registers its pad player.
    if (!m_card) return;
    // The API is created first because the server is constructed from a reference to it.
    m_remoteApi = std::make_unique<CRemoteApi>(m_card->WorkSpace(),
                                               [this](QObject* context, CRemoteApi::DeviceInfoDone done) {
                                                   return QueryDeviceInfo(context, std::move(done));
                                               });
    m_remoteServer = std::make_unique<CRemoteServer>(*m_remoteApi);
    const QString path = RemoteSocketPath();
    // A missing runtime directory only logs a failure; the web remote below is still considered.
    if (path.isEmpty()) {
        K9_FAIL("XDG_RUNTIME_DIR is not set: k9ctl cannot reach this panel and opens the card itself");
    } else {
        m_remoteServer->StartSocket(path);
    }
    // The command-line flag or a stored nonzero "Enabled" turns the web remote on at start. A
    // failure is logged, and startup goes on.
    const bool on =
        m_options.remote || m_settings.Profile().GetInt(kSection, QStringLiteral("Enabled"), 0) != 0;
    if (on && !SetWebRemote(true)) K9_FAIL("the web remote is off");
}

void CMainApp::EndRemote() {
    // The server is released before the API it was built on.
    m_remoteServer.reset();
    m_remoteApi.reset();
}

bool CMainApp::IsWebRemoteOn() const { return m_remoteServer && m_remoteServer->IsWebOn(); }

bool CMainApp::SetWebRemote(bool on) {
    if (!m_remoteServer) return false;
    ProfileFile& profile = m_settings.Profile();
    // Turning off always succeeds once a server exists, and it clears the stored choice even when
    // the remote was started from the command line.
    if (!on) {
        m_remoteServer->StopWeb();
        profile.WriteInt(kSection, QStringLiteral("Enabled"), 0);
        return true;
    }
    const bool allowLan = profile.GetInt(kSection, QStringLiteral("AllowLan"), 0) != 0;
    // A command-line port of 0 or more wins over the profile; a negative one means none was given.
    // Out-of-range values fall back, e.g. a stored 70000 becomes kDefaultPort.
    int port = m_options.remotePort >= 0 ? m_options.remotePort
                                         : profile.GetInt(kSection, QStringLiteral("Port"), kDefaultPort);
    if (port < 0 || port > 65535) port = kDefaultPort;
    // The token is kept in m_remoteToken, so WebRemoteText shows the same token the server was
    // started with.
    m_remoteToken = LoadOrCreateRemoteToken(DataFolder());
    if (!m_remoteServer->StartWeb(quint16(port), allowLan, m_remoteToken)) return false;
    // A remote started for one run from the command line is not remembered as the user's choice.
    if (!m_options.remote) profile.WriteInt(kSection, QStringLiteral("Enabled"), 1);
    return true;
}

QString CMainApp::WebRemoteText() const {
    // The local address is always listed with the actual port. The LAN address and pairing code
    // appear only when "AllowLan" is set and LanAddress found an address.
    if (!IsWebRemoteOn()) return QCoreApplication::translate("remote", "网页遥控未开启。");
    const quint16 port = m_remoteServer->WebPort();
    QString text = QCoreApplication::translate("remote", "本机地址：http://127.0.0.1:%1/").arg(port);
    const bool lan = m_settings.Profile().GetInt(kSection, QStringLiteral("AllowLan"), 0) != 0;
    const QString address = LanAddress();
    if (lan && !address.isEmpty()) {
        text +=
            QLatin1Char('\n') + QCoreApplication::translate("remote", "局域网地址：http://%1:%2/#token=%3")
                                    .arg(address)
                                    .arg(port)
                                    .arg(m_remoteToken);
        text += QLatin1Char('\n') + QCoreApplication::translate("remote", "配对码：%1").arg(m_remoteToken);
    }
    return text;
}

}  // namespace k9
