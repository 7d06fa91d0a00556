#pragma once
// The card connection the program shell and k9ctl share: the first attempt to find and open the
// card, and what an arrival or removal of a HID interface means for the link and the workspace.
// UI thread only. The pause after a removal blocks the calling thread. With a card worker the
// greeting of an opened card and the state read after it run there (CWorkSpace::GreetCard), so
// connecting never waits for the card.

#include <QString>

#include "core/device/IDevicePnpNotificationReceiver.h"

namespace k9 {

class CHidDeviceBuilder;
class CWorkSpace;

class CCardConnection : public IDevicePnpNotificationReceiver {
  public:
    // Neither is owned; both must outlive this object.
    CCardConnection(CHidDeviceBuilder& builder, CWorkSpace& workspace);

    // FindDevices (once more when none is found), ConnectFirst, the greeting, then ReadDeviceState.
    // True when the card's state was read (with a card worker: when the greeting was posted). A
    // missing card is not an error: the workspace stays unsynchronised until an arrival.
    bool ConnectAtStart();

    // Removal of the open card (the builder's current path, compared ignoring case): Disconnect, pause, then
    // the workspace's OnDeviceChanged(true); removals of other paths are ignored. Arrival of a card (ids
    // 0x2B53/0x0085) while none is open: ConnectPath, the greeting, then OnDeviceChanged(false)
    // (at once when it did not connect); other arrivals are ignored.
    void OnDevicePnp(bool removed, const QString& devicePath) override;

    // The pause after a removal (200 ms; tests shorten it).
    void SetRemovalPauseMs(int ms) { m_removalPauseMs = ms; }

  private:
    CHidDeviceBuilder& m_builder;
    CWorkSpace& m_workspace;
    int m_removalPauseMs = 200;
};

}  // namespace k9
