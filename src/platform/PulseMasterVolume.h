#pragma once
// The master volume of PulseAudio's default sink (PipeWire's PulseAudio server included), as the
// scalar the sound loader scales sounds by: the loudest channel's volume over the normal volume,
// at most 1. Each call connects, asks, and disconnects within a bounded time; no server is started.
// Any thread.

namespace k9 {

// True with the scalar in *scalar; false when there is no server, no default sink, or no answer
// within `timeoutMs`.
bool ReadPulseMasterVolume(float* scalar, int timeoutMs = 1000);

// Installs ReadPulseMasterVolume as the program's master volume reader.
void InstallPulseMasterVolume();

}  // namespace k9
