#pragma once
// The notify-centre events of the cloud workers. Each is raised once per worker run, queued, so it
// is delivered on the UI thread; the receiving page owns the worker named in the event and stops
// and deletes it there. A worker whose stop was requested raises nothing: its owner is already
// taking it down.

#include <QString>
#include <cstdint>
#include <vector>

#include "core/base/NotifyCenter.h"

class CThreadObject;

namespace k9 {

class CCloudSoundListDownloader;
class CCloudSoundFileDownloader;
class CCloudEffectListDownloader;
class CTreeData;
struct CloudEffectRecord;

// The cloud sound list worker ended; success means the categories themselves were fetched.
struct EventThreadCloudSoundFinishEvent : EventT<EventThreadCloudSoundFinishEvent, 10030005> {
    static constexpr const char* kName = "on_cloud_sound_finish";
    CCloudSoundListDownloader* downloader = nullptr;
    int success = 0;
    QString error;
};

// A cloud sound file download ended.
struct EventCloudSoundFileReady : EventT<EventCloudSoundFileReady, 10030003> {
    static constexpr const char* kName = "on_cloud_sound_ready";
    CCloudSoundFileDownloader* downloader = nullptr;
    int cloudId = 0;
    int buttonId = 0;
    QString path;
    QString name;
    int followUp = 0;
    int success = 0;
    QString error;
};

// The cloud effect list worker ended; `list` is the worker's own list.
struct EventThreadCloudEffectFinishEvent : EventT<EventThreadCloudEffectFinishEvent, 10030006> {
    static constexpr const char* kName = "on_cloud_effect_finish";
    CCloudEffectListDownloader* downloader = nullptr;
    const std::vector<CloudEffectRecord>* list = nullptr;
    int success = 0;
    QString error;
};

// A worker of a tree ended; `tag` tells whose (0x6465746C: a cloud effect file download).
struct EventCommonThreadFinishEvent : EventT<EventCommonThreadFinishEvent, 10030007> {
    static constexpr const char* kName = "on_thread_finish";
    static constexpr uint32_t kEffectDetailTag = 0x6465746C;
    uint32_t tag = 0;
    CThreadObject* downloader = nullptr;
    CTreeData* node = nullptr;
    int success = 0;
    QString error;
};

}  // namespace k9
