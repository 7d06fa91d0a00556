// A card that arrives while the program runs but whose node this user may not open.
#include <QTimer>

#include "core/base/Log.h"
#include "core/device/DeviceCommands.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/device/VidPid.h"
#include "core/model/CardStack.h"
#include "core/model/WorkSpace.h"
#include "platform/CardAccess.h"
#include "ui/app/MainApp.h"
#include "ui/controls/AppMessageBox.h"

namespace k9 {

void CMainApp::TellCardAccessOnArrival(const QString& devicePath) {
    if (!m_card) return;
    if (IsCardConnected()) {
        m_accessTold.clear();
        return;
    }
    uint16_t vendor = 0, product = 0;
    if (!ParseVidPid(devicePath, &vendor, &product) || vendor != kK9VendorId || product != kK9ProductId)
        return;
    // The arrival's open failed; a fresh enumeration tells whether it was for lack of rights.
    CHidDeviceBuilder& builder = m_card->Builder();
    builder.FindDevices();
    const QString access = builder.GetSource() ? CardAccessMessage(*builder.GetSource()) : QString();
    if (access.isEmpty() || access == m_accessTold) return;
    m_accessTold = access;
    K9_FAIL("%s", qUtf8Printable(access));
    QTimer::singleShot(0, &m_card->WorkSpace(), [access] { AppMessageBox(nullptr, access); });
}

}  // namespace k9
