#pragma once
// The system's master output volume, read through a reader the program installs at start (the
// PulseAudio default sink on Linux), so core never links a sound server library.
// Set the reader before workers read it; reading is safe from any thread.

#include <functional>

namespace k9 {

// Stores the master volume scalar (0 … 1, the volume slider's position) of the default output
// and returns true; false when there is no default output or no sound server.
using MasterVolumeReader = std::function<bool(float* scalar)>;

void SetMasterVolumeReader(MasterVolumeReader reader);

// The master volume as a percentage (MasterVolumePercent). Without a reader, or when it cannot
// read a volume, the sound is not scaled down: 100, and *available (when given) is false.
int ReadMasterVolumePercent(bool* available = nullptr);

}  // namespace k9
