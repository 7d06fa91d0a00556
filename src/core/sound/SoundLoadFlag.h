#pragma once
// The application's "sounds are being loaded into the card" flag: set for exactly as long as a
// load is under way (the loading dialog, or k9ctl's load-sound). While it is set the tray's Exit
// is refused and further load requests are ignored. Any thread may read it.

namespace k9 {

bool IsLoadingSounds();

// Sets the flag for its lifetime (nested scopes keep it set until the last one ends).
class CSoundLoadScope {
  public:
    CSoundLoadScope();
    ~CSoundLoadScope();
    CSoundLoadScope(const CSoundLoadScope&) = delete;
    CSoundLoadScope& operator=(const CSoundLoadScope&) = delete;
};

}  // namespace k9
