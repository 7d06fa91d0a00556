/*
 * Builds the application's dark look from the Theme colour constants and applies it in a fixed
 * order. Apply picks the Fusion style, sets the palette on the application and on tooltips, then
 * sets the font families and size, and last installs the style sheet read by StyleSheet. The style
 * sheet comes from the compiled resources, so StyleSheet first calls Skin::Find, which registers
 * those resources even when the named skin is absent.
 */
#include "ui/controls/Theme.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyleFactory>
#include <QToolTip>

#include "core/base/Log.h"
#include "ui/controls/Skin.h"

namespace ui {

QStringList Theme::FontFamilies() {
    // Qt tries the families in this order for each character, so glyphs missing from the first
    // family come from the later ones; the generic "sans-serif" is the last resort.
    return {QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")};
}

QString Theme::StyleSheet() {
    (void)Skin::Find(QStringLiteral("knob_face"));  // makes sure the resources are registered
    // Reading this resource path works only once the resources are registered, which the call
    // above ensures.
    QFile f(QStringLiteral(":/qss/theme.qss"));
    if (!f.open(QIODevice::ReadOnly)) {
        K9_FAIL("cannot open %s", qUtf8Printable(f.fileName()));
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

bool Theme::Apply(QApplication& app) {
    // When Fusion is not available, the current style stays, and the palette and style sheet are
    // applied over it.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    QPalette pal;
    pal.setColor(QPalette::Window, kWindow);
    pal.setColor(QPalette::WindowText, kText);
    pal.setColor(QPalette::Base, QColor(0x14, 0x15, 0x19));
    pal.setColor(QPalette::AlternateBase, kPanel);
    pal.setColor(QPalette::Text, kText);
    pal.setColor(QPalette::Button, QColor(0x2a, 0x2b, 0x31));
    pal.setColor(QPalette::ButtonText, kText);
    pal.setColor(QPalette::BrightText, Qt::white);
    pal.setColor(QPalette::Highlight, kAccent);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::ToolTipBase, QColor(0x2b, 0x2d, 0x33));
    pal.setColor(QPalette::ToolTipText, kText);
    pal.setColor(QPalette::PlaceholderText, QColor(0x6b, 0x6e, 0x78));
    pal.setColor(QPalette::Mid, QColor(0x3a, 0x3b, 0x42));
    pal.setColor(QPalette::Light, QColor(0x4a, 0x4c, 0x55));
    pal.setColor(QPalette::Dark, QColor(0x10, 0x11, 0x14));
    // Disabled text in these three roles gets one muted grey; every other disabled role keeps Qt's
    // derived colour.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        pal.setColor(QPalette::Disabled, role, QColor(0x6b, 0x6e, 0x78));
    }
    app.setPalette(pal);
    // Tooltips use their own palette, which the application palette does not necessarily reach.
    QToolTip::setPalette(pal);
    QFont font = app.font();
    font.setFamilies(FontFamilies());
    // A pixel size keeps the text the same size in device-independent pixels whatever the screen's
    // point-to-pixel setting.
    font.setPixelSize(12);
    app.setFont(font);
    const QString sheet = StyleSheet();
    // An empty sheet is still set, so the palette and font alone then shape the look.
    app.setStyleSheet(sheet);
    return !sheet.isEmpty();
}

}  // namespace ui
