#pragma once
// The cloud effect list download of the effects page. Until it is plugged in, the page shows no
// download animation and no retry link. UI thread only.

namespace k9 {

class ICloudEffectList {
  public:
    virtual ~ICloudEffectList() = default;
    // Starts (or restarts) fetching the list; false when it could not be started.
    virtual bool StartListDownload() = 0;
    // Stops a running download, waiting at most `waitMs`.
    virtual void StopListDownload(int waitMs) = 0;
};

}  // namespace k9
