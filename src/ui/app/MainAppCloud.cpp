// The application's cloud service set-up and the firmware upgrade dialog.
#include <QString>

#include "core/base/Log.h"
#include "core/cloud/CloudService.h"
#include "core/cloud/LibCurlHelper.h"
#include "sim/CloudSimulator.h"
#include "ui/app/MainApp.h"
#include "ui/pages/DlgUpgradeFirmware.h"

namespace k9 {

void CMainApp::InitCloud() {
    // Once, before any worker creates a handle.
    CLibCurlHelper::GlobalInit();
    cloud::LoadBaseUrl(m_settings.Profile());
    // Without simulation the service address stays as LoadBaseUrl read it from the settings
    // profile.
    if (!m_options.simulate) return;
    m_cloudSimulator = std::make_unique<CloudSimulator>();
    // On a failed start the address from the settings is kept and only a failure is logged.
    if (m_cloudSimulator->Start()) {
        cloud::SetBaseUrl(m_cloudSimulator->BaseUrl());
        K9_TRACE("simulated cloud service at %s", qUtf8Printable(m_cloudSimulator->BaseUrl()));
    } else {
        K9_FAIL("the simulated cloud service could not start");
    }
}

QString CMainApp::ServicePhone() const {
    return m_settings.Profile().GetString(QStringLiteral("Firmware"), QStringLiteral("ServicePhone"));
}

int CMainApp::ShowUpgradeDialog() {
    // The dialog gets the current device manager and the service phone from the settings. It runs
    // modally on the stack, and its result is not passed on: the method always returns 0.
    CDlgUpgradeFirmware dlg(m_deviceMgr, ServicePhone(), nullptr);
    dlg.exec();
    return 0;
}

}  // namespace k9
