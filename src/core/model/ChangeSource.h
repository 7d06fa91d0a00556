#pragma once
// Where a batch of workspace changes came from. The tuning history keeps the user's batches as
// steps and follows the others only to know what the user's values were.

namespace k9 {

enum class ChangeSource : int {
    kUser,       // a parameter changed from the program (a control, k9ctl, an EQ import)
    kEffect,     // an effect switch: card effect, custom effect, effect file, one-click original sound
    kPreset,     // a preset or a group taken back from an effect
    kCard,       // values the card changed on its own (0x9E), its own effect switches included
    kStateRead,  // the card's full state read when a session opens
    kHistory,    // an undo or redo putting values back
};

// A batch the user made (and so a step of the history).
inline bool IsUserChange(ChangeSource source) {
    return source == ChangeSource::kUser || source == ChangeSource::kEffect ||
           source == ChangeSource::kPreset;
}

}  // namespace k9
