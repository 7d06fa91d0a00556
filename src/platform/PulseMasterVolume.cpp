/*
 * Reads the default sink's volume once with a private blocking main loop. It connects, asks the
 * server for the default sink's name, then asks that sink for its volume. The Query stage,
 * advanced by the callbacks, decides which step comes next. InstallPulseMasterVolume registers
 * this reader with the master-volume module.
 */
#include "platform/PulseMasterVolume.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/base/Log.h"
#include "core/sound/MasterVolume.h"

namespace k9 {

namespace {

// Stages only move forward; kDone and kFailed end the polling loop.
struct Query {
    enum class Stage { kConnecting, kServerInfo, kSinkInfo, kDone, kFailed } stage = Stage::kConnecting;
    std::string sink;
    float scalar = 1.0f;
};

// The scalar is the loudest channel relative to normal volume, capped at 1; e.g. a sink above 100%
// still gives 1.0, and one at half the normal raw value gives 0.5.
void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* q = static_cast<Query*>(data);
    if (info != nullptr) {
        const pa_volume_t loudest = pa_cvolume_max(&info->volume);
        q->scalar = std::min(1.0f, float(loudest) / float(PA_VOLUME_NORM));
        q->stage = Query::Stage::kDone;
    } else if (eol != 0 && q->stage != Query::Stage::kDone) {
        q->stage = Query::Stage::kFailed;  // the default sink went away
    }
}

void OnServerInfo(pa_context*, const pa_server_info* info, void* data) {
    auto* q = static_cast<Query*>(data);
    if (info == nullptr || info->default_sink_name == nullptr || *info->default_sink_name == '\0') {
        q->stage = Query::Stage::kFailed;
        return;
    }
    q->sink = info->default_sink_name;
    q->stage = Query::Stage::kSinkInfo;
}

}  // namespace

// Each request is sent once: the server query only on the move out of kConnecting, and the sink
// query guarded by asked. Polling in slices of at most 100 ms rechecks the deadline. A timeout, a
// failed context or a loop error ends short of kDone and returns false, leaving scalar unwritten.
bool ReadPulseMasterVolume(float* scalar, int timeoutMs) {
    pa_mainloop* loop = pa_mainloop_new();
    if (loop == nullptr) return false;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "k9panel master volume");
    Query q;
    bool asked = false;
    if (context != nullptr && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (q.stage != Query::Stage::kDone && q.stage != Query::Stage::kFailed) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state)) break;
            if (state == PA_CONTEXT_READY && q.stage == Query::Stage::kConnecting) {
                q.stage = Query::Stage::kServerInfo;
                pa_operation_unref(pa_context_get_server_info(context, OnServerInfo, &q));
            } else if (q.stage == Query::Stage::kSinkInfo && !asked) {
                asked = true;
                pa_operation_unref(pa_context_get_sink_info_by_name(context, q.sink.c_str(), OnSinkInfo, &q));
            }
            if (pa_mainloop_prepare(loop, int(std::min<long long>(left.count(), 100000))) < 0 ||
                pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) {
                break;
            }
        }
    }
    if (context != nullptr) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    if (q.stage != Query::Stage::kDone) return false;
    *scalar = q.scalar;
    return true;
}

void InstallPulseMasterVolume() {
    SetMasterVolumeReader([](float* scalar) { return ReadPulseMasterVolume(scalar); });
}

}  // namespace k9
