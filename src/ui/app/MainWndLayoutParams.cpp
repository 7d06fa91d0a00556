// The parameter area "param_content" of the main window: mixer, equaliser, reverb / voice change,
// electronic voice and the overlays that block what an effect does not use.
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>

#include "ui/app/ForbidOverlay.h"
#include "ui/app/MainWndLayoutParts.h"
#include "ui/controls/eq/NvEQ.h"
#include "ui/controls/eq/NvEqCurve.h"

namespace k9::layout {
namespace {

// The mixer's knob row: three knob boxes side by side, 86 pixels apart.
constexpr int kMixerKnobX[3] = {8, 94, 180};
// Top of the knob row. BuildParamOverlays builds the noise-reduction overlay from this value and
// kMixerKnobX[2], so moving that knob moves its overlay with it.
constexpr int kMixerKnobY = 8;

// Check disables each switch itself. The two action buttons come from Button, which does not, so
// they are wrapped in Idle here.
void BuildMixerSwitches(QWidget* mixer) {
    // Three columns: boxes for the +10 dB and ducking switches, sliding switches for the one-key
    // functions, on/off buttons for mute and original sound, then the two actions.
    constexpr int kX = 360, kColW[3] = {102, 112, 100}, kGap = 6;
    // A column's x is kX plus the width and gap of every column before it: column 0 at 360, column
    // 1 at 360 + 102 + 6 = 468, column 2 at 468 + 112 + 6 = 586.
    auto cell = [&](int col, int y, int h) {
        int x = kX;
        for (int c = 0; c < col; ++c) x += kColW[c] + kGap;
        return QRect(x, y, kColW[col], h);
    };
    Check(mixer, QString(), 7000, T(QT_TRANSLATE_NOOP("mainWindow", "话筒+10dB")), cell(0, 10, 24), "box");
    Check(mixer, QString(), 7001, T(QT_TRANSLATE_NOOP("mainWindow", "外接伴奏+10dB")), cell(1, 10, 24),
          "box");
    Check(mixer, QString(), 7002, T(QT_TRANSLATE_NOOP("mainWindow", "闪避开关")), cell(2, 10, 24), "box");
    Check(mixer, QString(), 7004, T(QT_TRANSLATE_NOOP("mainWindow", "一键内放")), cell(0, 40, 24), "switch");
    Check(mixer, QString(), 7005, T(QT_TRANSLATE_NOOP("mainWindow", "一键降噪")), cell(1, 40, 24), "switch");
    Check(mixer, QString(), 7006, T(QT_TRANSLATE_NOOP("mainWindow", "消原声")), cell(2, 40, 24), "switch");
    Check(mixer, QString(), 7007, T(QT_TRANSLATE_NOOP("mainWindow", "话筒静音")), cell(0, 70, 26));
    Check(mixer, QStringLiteral("Oneclick_soundTrack"), 7003, T(QT_TRANSLATE_NOOP("mainWindow", "一键原声")),
          cell(1, 70, 26));
    Idle(Button(mixer, QString(), 11000, T(QT_TRANSLATE_NOOP("mainWindow", "恢复默认")), cell(0, 102, 26)));
    Idle(Button(mixer, QString(), 12100, T(QT_TRANSLATE_NOOP("mainWindow", "保存音效")), cell(1, 102, 26),
                "accent"));
}

// The mixer fills the top 134 pixels of param_content. KnobCell gives each value text the knob's
// id minus 2000 (8000 → 6000) and starts knob and text at the minimum, so knob 8009 starts at -90.
void BuildMixer(QWidget* pc) {
    auto* mixer = Panel(pc, QStringLiteral("panel_mixer"), QRect(0, 0, 680, 134));
    KnobCell(mixer, 8000, 0, 9, QT_TRANSLATE_NOOP("mainWindow", "话筒音量"), kMixerKnobX[0], kMixerKnobY);
    KnobCell(mixer, 8001, 0, 9, QT_TRANSLATE_NOOP("mainWindow", "伴奏音量"), kMixerKnobX[1], kMixerKnobY);
    // Knob 8009 and the 8002 knob below share kMixerKnobX[2]. Hide removes all three widgets of
    // 8002, which leaves 8009 visible.
    KnobCell(mixer, 8009, -90, 0, QT_TRANSLATE_NOOP("mainWindow", "降噪等级"), kMixerKnobX[2], kMixerKnobY);
    // The computer accompaniment volume exists on the card but has no place in this window.
    KnobCell(mixer, 8002, 0, 9, QT_TRANSLATE_NOOP("mainWindow", "电脑伴奏音量"), kMixerKnobX[2], kMixerKnobY)
        .Hide();

    // The two meters stand 34 pixels apart, and each caption is centred under its meter: 280 + 8 =
    // 288 = 266 + 22, and 314 + 8 = 322 = 300 + 22.
    const QRect meter(280, 14, 16, 91);
    LevelMeter(mixer, 9000, meter);
    LevelMeter(mixer, 9001, meter.translated(34, 0));
    Text(mixer, QString(), 0, T(QT_TRANSLATE_NOOP("mainWindow", "话筒")), QRect(266, 108, 44, 16), "caption");
    Text(mixer, QString(), 0, T(QT_TRANSLATE_NOOP("mainWindow", "伴奏")), QRect(300, 108, 44, 16), "caption");
    BuildMixerSwitches(mixer);
}

constexpr const char* kEqPresets[10] = {
    QT_TRANSLATE_NOOP("mainWindow", "明亮"),    QT_TRANSLATE_NOOP("mainWindow", "磁性"),
    QT_TRANSLATE_NOOP("mainWindow", "温暖"),    QT_TRANSLATE_NOOP("mainWindow", "大众"),
    QT_TRANSLATE_NOOP("mainWindow", "动圈麦"),  QT_TRANSLATE_NOOP("mainWindow", "动圈麦2"),
    QT_TRANSLATE_NOOP("mainWindow", "自定义1"), QT_TRANSLATE_NOOP("mainWindow", "自定义2"),
    QT_TRANSLATE_NOOP("mainWindow", "自定义3"), QT_TRANSLATE_NOOP("mainWindow", "自定义4"),
};
constexpr const char* kBandLabels[10] = {"55", "92", "150", "267", "500", "751", "904", "2k", "4k", "10k"};

// A display of the ten bands: a curve only, no grid and no handles, so the plot takes the whole
// box and its left edge stands for 20 Hz.
void BuildEqDisplay(QWidget* eq) {
    // With id 0, Name sets no "id" property, so the curve gets only an objectName. The NvEqCurve
    // is made its child before the settings and AdoptChildren run.
    auto* curve = Named(new ui::NvEQ(eq), QStringLiteral("eq_curve"), 0);
    new ui::NvEqCurve(curve);
    curve->SetLdist(0);
    curve->SetRdist(0);
    curve->SetTdist(0);
    curve->SetBdist(0);
    curve->SetDbMax(12);
    curve->SetDbMin(-12);
    curve->SetNKedu(4);
    curve->SetDbKeduVal(6);
    curve->SetZeroXFreq(20);
    // At y 66 the plot starts below the second preset row, which ends at 37 + 24 = 61. It ends at
    // 140, above the band values at 146.
    curve->setGeometry(8, 66, 356, 74);
    curve->AdoptChildren();
}

void BuildEqualiser(QWidget* pc) {
    auto* eq = Panel(pc, QStringLiteral("panel_eq"), QRect(0, 142, 372, 276));
    constexpr int kW = 54, kH = 24;
    // Five presets per row, on a 58 by 29 pitch: i = 7 is column 2, row 1, at (124, 37), with id
    // 11108.
    for (int i = 0; i < 10; ++i) {
        Radio(eq, 11101 + i, T(kEqPresets[i]), QRect(8 + (i % 5) * (kW + 4), 8 + (i / 5) * (kH + 5), kW, kH),
              "preset");
    }
    // The grid's fifth column ends at 8 + 4 × 58 + 54 = 294, so the buttons at x 300 sit just
    // right of it, one per preset row.
    Idle(Button(eq, QString(), 12001, T(QT_TRANSLATE_NOOP("mainWindow", "保存预设")), QRect(300, 8, 64, kH)));
    Idle(Button(eq, QString(), 13001, T(QT_TRANSLATE_NOOP("mainWindow", "恢复默认")),
                QRect(300, 8 + kH + 5, 64, kH)));
    BuildEqDisplay(eq);

    // Ten 35-pixel columns from x 11 end at 361, inside the 372-pixel panel. Each holds a value
    // text (id 6025 + i, 4000 above its slider's), a 0 to 240 slider centred by (35 − 17) / 2 = 9
    // pixels, and a caption at y 163 + 92 + 2 = 257.
    constexpr int kColW = 35, kX0 = 11, kValueY = 146, kSliderY = 163;
    for (int i = 0; i < 10; ++i) {
        const int x = kX0 + i * kColW;
        Text(eq, QString(), 6025 + i, QStringLiteral("0.0"), QRect(x, kValueY, kColW, 16), "value");
        VSlider(eq, QString(), 2025 + i, 0, 240,
                QRect(x + (kColW - kEqSliderWidth) / 2, kSliderY, kEqSliderWidth, kEqSliderHeight));
        Text(eq, QString(), 0, QString::fromLatin1(kBandLabels[i]),
             QRect(x, kSliderY + kEqSliderHeight + 2, kColW, 16), "caption");
    }
}

constexpr const char* kReverbPresets[11] = {
    QT_TRANSLATE_NOOP("mainWindow", "专业歌手"), QT_TRANSLATE_NOOP("mainWindow", "业余歌手"),
    QT_TRANSLATE_NOOP("mainWindow", "现场表演"), QT_TRANSLATE_NOOP("mainWindow", "说唱表演"),
    QT_TRANSLATE_NOOP("mainWindow", "歌手1"),    QT_TRANSLATE_NOOP("mainWindow", "歌手2"),
    QT_TRANSLATE_NOOP("mainWindow", "歌手3"),    QT_TRANSLATE_NOOP("mainWindow", "自定义1"),
    QT_TRANSLATE_NOOP("mainWindow", "自定义2"),  QT_TRANSLATE_NOOP("mainWindow", "自定义3"),
    QT_TRANSLATE_NOOP("mainWindow", "自定义4"),
};
constexpr const char* kVoicePresets[8] = {
    QT_TRANSLATE_NOOP("mainWindow", "娃娃音"),  QT_TRANSLATE_NOOP("mainWindow", "魔兽音"),
    QT_TRANSLATE_NOOP("mainWindow", "男变女"),  QT_TRANSLATE_NOOP("mainWindow", "女变男"),
    QT_TRANSLATE_NOOP("mainWindow", "自定义1"), QT_TRANSLATE_NOOP("mainWindow", "自定义2"),
    QT_TRANSLATE_NOOP("mainWindow", "自定义3"), QT_TRANSLATE_NOOP("mainWindow", "自定义4"),
};
constexpr const char* kKeys[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// The tab pages are 300 × 162 below a 28-pixel tab bar; a knob row starts at y 64 and ends with
// its captions at the page's bottom.
constexpr int kPageKnobY = 64;

// Eleven presets in three columns need four rows, 4 × 29 = 116 pixels, but only 58 are shown, so
// they sit in a scroll area that scrolls only vertically. The content is 3 × 72 = 216 wide, inside
// the 222-pixel view.
void BuildReverbPage(QWidget* page) {
    auto* scroll = Named(new QScrollArea(page), QStringLiteral("reverb_scrollview"), 0);
    scroll->setGeometry(4, 4, 222, 58);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget();
    content->setProperty("k9role", "page");
    constexpr int kW = 68, kH = 24;
    for (int i = 0; i < 11; ++i) {
        Radio(content, 11201 + i, T(kReverbPresets[i]),
              QRect(2 + (i % 3) * (kW + 4), 2 + (i / 3) * (kH + 5), kW, kH), "preset");
    }
    content->resize(3 * (kW + 4), 4 * (kH + 5));
    scroll->setWidget(content);
    Idle(Button(page, QString(), 12002, T(QT_TRANSLATE_NOOP("mainWindow", "保存预设")),
                QRect(232, 6, 62, kH)));
    Idle(Button(page, QString(), 13002, T(QT_TRANSLATE_NOOP("mainWindow", "恢复默认")),
                QRect(232, 35, 62, kH)));

    // Four knob boxes of 82 pixels on a 300-pixel page: the boxes overlap by 10 pixels where
    // their corners are empty; the rings stay 8 pixels apart.
    constexpr int kStep = 72, kX0 = 2;
    // Knob boxes stand at x 2, 74, 146 and 218, and the last one ends at 300, the page's right
    // edge. ScaleEnds only adds two texts beside the first knob; that knob's range stays 0 to 60.
    KnobCell(page, 8020, 0, 60, QT_TRANSLATE_NOOP("mainWindow", "混响时长"), kX0, kPageKnobY);
    ScaleEnds(page, QStringLiteral("0"), QStringLiteral("6000"), kX0, kPageKnobY);
    KnobCell(page, 8022, 0, 100, QT_TRANSLATE_NOOP("mainWindow", "混响比例"), kX0 + kStep, kPageKnobY);
    KnobCell(page, 8023, 0, 100, QT_TRANSLATE_NOOP("mainWindow", "混响音量"), kX0 + 2 * kStep, kPageKnobY);
    KnobCell(page, 8038, 0, 160, QT_TRANSLATE_NOOP("mainWindow", "预延迟量"), kX0 + 3 * kStep, kPageKnobY);
}

// Four presets per row end at 8 + 3 × 58 + 54 = 236, so the buttons go at 238. The knobs at x 49
// and 169 leave 49 pixels on each side of the 300-pixel page, since 169 + 82 = 251.
void BuildVoicePage(QWidget* page) {
    constexpr int kW = 54, kH = 24;
    for (int i = 0; i < 8; ++i) {
        Radio(page, 11301 + i, T(kVoicePresets[i]),
              QRect(8 + (i % 4) * (kW + 4), 6 + (i / 4) * (kH + 5), kW, kH), "preset");
    }
    Idle(Button(page, QString(), 12003, T(QT_TRANSLATE_NOOP("mainWindow", "保存预设")),
                QRect(238, 6, 56, kH)));
    Idle(Button(page, QString(), 13003, T(QT_TRANSLATE_NOOP("mainWindow", "恢复默认")),
                QRect(238, 35, 56, kH)));
    KnobCell(page, 8016, 0, 100, QT_TRANSLATE_NOOP("mainWindow", "变声音量"), 49, kPageKnobY);
    KnobCell(page, 8017, 0, 250, QT_TRANSLATE_NOOP("mainWindow", "变声等级"), 169, kPageKnobY);
    ScaleEnds(page, QStringLiteral("-125"), QStringLiteral("125"), 169, kPageKnobY);
}

void BuildElectronicVoice(QWidget* pc) {
    auto* ev = Panel(pc, QStringLiteral("panel_electric"), QRect(380, 338, 300, 80));
    Text(ev, QString(), 0, T(QT_TRANSLATE_NOOP("mainWindow", "电音")), QRect(8, 4, 60, 18), "section",
         Qt::AlignVCenter | Qt::AlignLeft);
    // The scale selector exists for the card's parameter but is not offered in this window.
    auto* major =
        Radio(ev, 600018, T(QT_TRANSLATE_NOOP("mainWindow", "大调")), QRect(180, 2, 54, 20), "preset");
    auto* minor =
        Radio(ev, 601018, T(QT_TRANSLATE_NOOP("mainWindow", "小调")), QRect(238, 2, 54, 20), "preset");
    major->hide();
    minor->hide();
    constexpr int kW = 44, kH = 22;
    // Six keys per row, on a 48 by 26 pitch: k = 7 is column 1, row 1, at (54, 52), with id
    // 607019. The second row ends at 74, inside the 80-pixel panel.
    for (int k = 0; k < 12; ++k) {
        Radio(ev, 600019 + 1000 * k, QString::fromLatin1(kKeys[k]),
              QRect(6 + (k % 6) * (kW + 4), 26 + (k / 6) * (kH + 4), kW, kH), "key");
    }
}

// Overlays over the areas an effect does not use; the effects page shows and hides them.
void BuildParamOverlays(QWidget* pc, QTabWidget* tabs) {
    // These rectangles repeat the panels' geometry in param_content coordinates: eqArea is
    // panel_eq, tabArea the tab widget, pageArea the tab widget below its 28-pixel bar, and
    // electricArea panel_electric. Moving a panel needs the same change here.
    const QRect eqArea(0, 142, 372, 276), tabArea(380, 142, 300, 190);
    const QRect pageArea(380, 170, 300, 162), electricArea(380, 338, 300, 80);
    // The tab rectangles take their widths from the tab bar, so both pages must already be added.
    // right() is left + width − 1, so the second tab starts at 380 plus the first tab's width.
    const QRect tab0(380, 142, tabs->tabBar()->tabRect(0).width(), 28);
    const QRect tab1(tab0.right() + 1, 142, tabs->tabBar()->tabRect(1).width(), 28);
    // The noise reduction knob with its caption.
    const QRect nrKnob(kMixerKnobX[2], kMixerKnobY, kKnobWidth, kKnobHeight + 16);
    // Each overlay is a child of param_content made after every control, so as the latest sibling
    // it is stacked above them.
    auto overlay = [&](const char* name, const QVector<QRect>& areas) {
        new CForbidOverlay(QString::fromLatin1(name), areas, pc);
    };
    overlay("forbid_NoiseReductionLevel_param", {nrKnob});
    overlay("forbid_eq_param", {eqArea});
    overlay("forbid_reverb_tab_param", {tab0});
    overlay("forbid_pitch_param", {tab1});
    overlay("forbid_reverb_param", {pageArea});
    overlay("forbid_electric_param", {electricArea});
    overlay("forbid_not_electric_param", {eqArea, tabArea});
    overlay("forbid_eq_reverb_electric_param", {eqArea, tabArea, electricArea});
    for (auto* o : pc->findChildren<CForbidOverlay*>(QString(), Qt::FindDirectChildrenOnly)) o->hide();
}

}  // namespace

// The order matters. The tab widget needs both pages before the overlays read its tab widths, and
// the overlays come last so they sit above everything.
void BuildParamArea(QWidget* root) {
    auto* pc = Named(new QWidget(root), QStringLiteral("param_content"), 0);
    pc->setGeometry(282, 54, 680, 418);
    BuildMixer(pc);
    BuildEqualiser(pc);

    auto* tabs = Tabs(pc, QStringLiteral("tab_reverb_pitch"), 902, QRect(380, 142, 300, 190));
    // Page translates the title itself, so the literal here only marks it. The trailing spaces
    // belong to the text, and so to the tab widths the overlays use.
    BuildReverbPage(Page(tabs, QT_TRANSLATE_NOOP("mainWindow", "混响   ")));
    BuildVoicePage(Page(tabs, QT_TRANSLATE_NOOP("mainWindow", "变声  ")));
    BuildElectronicVoice(pc);
    BuildParamOverlays(pc, tabs);
}

}  // namespace k9::layout
