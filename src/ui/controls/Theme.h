#pragma once
// Theme: the program's dark look in one place: colours, the font family list (with CJK fallbacks),
// the palette (tooltips included) and the style sheet ":/qss/theme.qss". The main window and the
// controls gallery apply it once at start. UI-thread only.

#include <QColor>
#include <QStringList>

class QApplication;

namespace ui {

class Theme {
  public:
    static inline const QColor kAccent{0x21, 0xb8, 0xbc};
    static inline const QColor kHover{0x37, 0x38, 0x3e};
    static inline const QColor kText{0xE0, 0xE0, 0xE0};
    static inline const QColor kWindow{0x1b, 0x1c, 0x21};
    static inline const QColor kPanel{0x23, 0x24, 0x29};

    // "Microsoft YaHei", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "sans-serif".
    static QStringList FontFamilies();
    // The style sheet text; empty (and logged) when the resource is missing.
    static QString StyleSheet();
    // Sets the Fusion style, the palette, the font and the style sheet. Returns false when the style
    // sheet could not be loaded (the palette still applies).
    static bool Apply(QApplication& app);
};

}  // namespace ui
