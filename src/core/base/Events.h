#pragma once
// The program-wide notify-centre events (id, name, payload). Events of later subsystems are added
// here as those subsystems arrive.

#include <QString>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/base/NotifyCenter.h"

namespace k9 {

// An unsolicited frame from the card (queued; raised by the protocol on the receive thread).
struct EventRecvData : EventT<EventRecvData, 10030001> {
    static constexpr const char* kName = "on_recv_data";
    std::array<uint8_t, 64> data{};
    int length = 64;
};

// Parameters whose value changed: {parameter id, raw value} (sync).
struct EventParamChanged : EventT<EventParamChanged, 10030002> {
    static constexpr const char* kName = "on_param_changed";
    std::vector<std::pair<int, int>> values;
};

// The card was connected or removed (queued).
struct EventDeviceChanged : EventT<EventDeviceChanged, 10030008> {
    static constexpr const char* kName = "on_device_changed";
};

// The MP3 decoder worker finished: the WAV it wrote (status 1) or nothing usable (status 0). Queued.
struct EventDecoderFinsh : EventT<EventDecoderFinsh, 10030011> {
    static constexpr const char* kName = "on_event_decoder_staus";
    QString wavPath;
    int status = 0;
};

struct EventClearPresetBtnStatu : EventT<EventClearPresetBtnStatu, 10030014> {
    static constexpr const char* kName = "on_event_dosenddata";
};

// The recorder's loading thread opened a long recording in the player (result 1) or failed (0).
struct EventLoadAudioFileFinsh : EventT<EventLoadAudioFileFinsh, 10030015> {
    static constexpr const char* kName = "on_event_dosenddata";
    int result = 0;
};

// A level report (command 0x1F) from the card.
struct EventVolumeRecvData : EventT<EventVolumeRecvData, 10030016> {
    static constexpr const char* kName = "on_event_eventvolumerecvdata";
    std::array<uint8_t, 64> data{};
};

struct EventForbidNoiseReductionLevelParam : EventT<EventForbidNoiseReductionLevelParam, 10030017> {
    static constexpr const char* kName = "on_event_forbidnoisereductionlevelparam";
    bool on = false;
};

struct EventForbidOpreateWindow : EventT<EventForbidOpreateWindow, 10030018> {
    static constexpr const char* kName = "on_event_forbidoperatewindow";
};

}  // namespace k9
