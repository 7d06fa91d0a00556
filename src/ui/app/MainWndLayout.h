#pragma once
// The main window's layout: every area and control of the window, with its control name as
// objectName and its numeric id as the "id" property, placed on the fixed 974 × 662 frame.
// Controls are built idle: the pages bind them to the card and give them their behaviour; what
// has no behaviour yet is disabled, never pretending to work. UI thread only.

class QWidget;

namespace k9 {

class CMainWndLayout {
  public:
    // Builds the whole layout into `root` (the main window, already 974 × 662).
    static void Build(QWidget* root);
};

}  // namespace k9
