#pragma once
// A top-level window the window switcher can create, destroy and bring back. UI thread only.

class QWidget;

namespace k9 {

class ISwitchWindow {
  public:
    virtual ~ISwitchWindow() = default;
    // Prepares the object before Create(); the only implementation always succeeds.
    virtual bool Init() = 0;
    // Builds and initialises the window ahead of Create(), without showing it, while the switch
    // delay runs; Create() then only has to show it. Optional: Create() builds it otherwise.
    virtual void Prepare() {}
    // Builds, initialises, centres and shows the window. Null when it could not be built.
    virtual QWidget* Create() = 0;
    // Destroys the window if it exists, shown or only prepared (its destroy path runs first).
    virtual void DestroyWnd() = 0;
    // The window while it exists, else null.
    virtual QWidget* GetHostWnd() const = 0;
};

}  // namespace k9
