#pragma once
// What the control API needs from the sound pads: how many there are, their names, and playing or
// stopping one. The sound pad page implements it; until one is attached the API answers pad
// requests with the error "unavailable". UI thread only.

#include <QString>

namespace k9 {

class IPadPlayer {
  public:
    virtual ~IPadPlayer() = default;
    virtual int PadCount() const = 0;
    // The pad's label as the page shows it (empty for an unassigned pad).
    virtual QString PadName(int pad) const = 0;
    // False with a reason when the pad is outside 0…PadCount()-1, has no sound, or cannot play.
    virtual bool PlayPad(int pad, QString* error) = 0;
    virtual bool StopPad(int pad, QString* error) = 0;
};

}  // namespace k9
