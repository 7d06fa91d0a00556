#pragma once
// The equaliser's settings (the NvEQ attributes), shared read-only with its grid and curve children.

namespace ui {

struct NvEQSettings {
    int ldist = 36;            // left margin of the plot (room for the dB labels)
    int tdist = 18;            // top margin
    int rdist = 0;             // right margin
    int bdist = 16;            // bottom margin (room for the frequency labels)
    int dbMax = 12;            // gain at the top edge of the plot
    int dbMin = -12;           // gain at the bottom edge
    int nKedu = 4;             // horizontal divisions
    int dbKeduVal = 6;         // a dB line is labelled when its value is a multiple of this
    int zeroXFreq = 10;        // frequency at the left edge, 10..20 Hz
    double minFreq = 10.0;     // lowest frequency a dragged band may take
    double maxFreq = 22000.0;  // highest frequency a dragged band may take
    double hpfOffFreq = 10.0;  // stored only
    double lpfOffFreq = 23000.0;
    double lpfOffFreqMax = 0.0;
};

}  // namespace ui
