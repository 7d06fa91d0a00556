#pragma once
// Notify-centre events of the sound pads.

#include <QString>

#include "core/base/NotifyCenter.h"

namespace k9 {

// The volume popup's slider moved (volume 0–100); the sound pad page applies and stores it.
struct EventVolumeChange : EventT<EventVolumeChange, 10030012> {
    static constexpr const char* kName = "on_event_volumechange";
    int volume = 0;
};

// The user asked to load a sound into the card: `source` is a file path, or with `isResource` the
// name of a built-in clip. The sound pad page opens the loading dialog for it.
struct EventDoSendData : EventT<EventDoSendData, 10030013> {
    static constexpr const char* kName = "on_event_dosenddata";
    QString source;
    int isResource = 0;
};

}  // namespace k9
