#include "ui/app/MainWndLayout.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "ui/app/BusySpinner.h"
#include "ui/app/ForbidOverlay.h"
#include "ui/controls/NvCheckButton.h"
#include "ui/controls/NvEQ.h"
#include "ui/controls/NvEqCurve.h"
#include "ui/controls/NvProgress.h"
#include "ui/controls/NvProgressEX.h"
#include "ui/controls/NvProgressEX1.h"
#include "ui/controls/NvRadioButton.h"
#include "ui/controls/NvRotaryKnob.h"
#include "ui/controls/NvSlider.h"

namespace k9 {
namespace {

QString T(const char* text) { return QCoreApplication::translate("mainWindow", text); }

template <class W>
W* Named(W* w, const QString& name, int id) {
    if (!name.isEmpty()) w->setObjectName(name);
    if (id) w->setProperty("id", id);
    return w;
}

// Controls whose behaviour comes with the pages start disabled, so nothing pretends to work.
void Idle(QWidget* w) { w->setEnabled(false); }

QLabel* Text(QWidget* parent, const QString& name, int id, const QString& text, const QRect& r,
             const char* role = "text", Qt::Alignment align = Qt::AlignCenter) {
    auto* l = Named(new QLabel(text, parent), name, id);
    l->setProperty("k9role", role);
    l->setAlignment(align);
    l->setGeometry(r);
    return l;
}

QPushButton* Button(QWidget* parent, const QString& name, int id, const QString& text, const QRect& r,
                    const char* role = "action") {
    auto* b = Named(new QPushButton(text, parent), name, id);
    b->setProperty("k9role", role);
    b->setGeometry(r);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// kind: "" (on/off button), "switch" or "box" (see the theme).
QAbstractButton* Check(QWidget* parent, const QString& name, int id, const QString& text, const QRect& r,
                       const char* kind = "") {
    auto* c = Named(new ui::NvCheckButton(parent), name, id);
    if (*kind) c->setProperty("kind", QString::fromLatin1(kind));
    c->setText(text);
    c->setAutoCheck(1);
    c->setGeometry(r);
    c->setFocusPolicy(Qt::NoFocus);
    Idle(c);
    return c;
}

// Effect, preset and key selectors: the page checks them, a click alone does not.
QAbstractButton* Radio(QWidget* parent, int id, const QString& text, const QRect& r, const char* role) {
    auto* b = Named(new ui::NvRadioButton(parent), QString(), id);
    b->setProperty("k9role", role);
    b->setText(text);
    b->setAutoCheck(0);
    b->setAutoExclusive(false);
    b->setGeometry(r);
    b->setFocusPolicy(Qt::NoFocus);
    Idle(b);
    return b;
}

QWidget* Knob(QWidget* parent, int id, int min, int max, const QRect& r) {
    auto* k = Named(new ui::NvRotaryKnob(parent), QString(), id);
    k->setGeometry(r);
    k->setFgRadius(r.width() / 2 - 2);
    k->setDotRadius(r.width() / 2 - 9);
    k->setDotSkin(QString());
    k->setIncludedAngle(70);
    k->setRange(min, max);
    k->setValue(min);
    Idle(k);
    return k;
}

QWidget* VSlider(QWidget* parent, const QString& name, int id, int min, int max, const QRect& r,
                 Qt::Orientation o = Qt::Vertical) {
    auto* s = Named(new ui::NvSlider(parent), name, id);
    s->setVertical(o == Qt::Vertical);
    s->setThumbInRail(true);
    s->setRange(min, max);
    s->setGeometry(r);
    Idle(s);
    return s;
}

ui::SProgress* Progress(QWidget* parent, const QString& name, int id, int min, int max, const QRect& r) {
    auto* p = Named(new ui::NvProgress(parent), name, id);
    p->SetRange(min, max);
    p->SetValue(min);
    p->setGeometry(r);
    return p;
}

// The two input level meters (microphone, accompaniment).
ui::SProgress* LevelMeter(QWidget* parent, int id, const QRect& r) {
    auto* m = Named(new ui::NvProgressEX1(parent), QString(), id);
    m->SetSkinPosBottom(QStringLiteral("meter/skin_LevelMeter_pos_bottom2x"));
    m->SetSkinPosMid(QStringLiteral("meter/skin_LevelMeter_pos_mid2x"));
    m->SetSkinPosTop(QStringLiteral("meter/skin_LevelMeter_pos_top2x"));
    m->SetVertical(true);
    m->SetRange(0, 90);
    m->SetDeclineSpeed(9);
    m->setGeometry(r);
    return m;
}

QWidget* Panel(QWidget* parent, const QString& name, const QRect& r) {
    auto* w = new QWidget(parent);
    if (!name.isEmpty()) w->setObjectName(name);
    w->setProperty("k9role", "panel");
    w->setAttribute(Qt::WA_StyledBackground);
    w->setGeometry(r);
    return w;
}

QTabWidget* Tabs(QWidget* parent, const QString& name, int id, const QRect& r) {
    auto* t = Named(new QTabWidget(parent), name, id);
    t->setGeometry(r);
    t->setDocumentMode(true);
    t->tabBar()->setExpanding(false);
    t->tabBar()->setFocusPolicy(Qt::NoFocus);
    t->tabBar()->setDrawBase(false);
    return t;
}

QWidget* Page(QTabWidget* tabs, const char* title) {
    auto* page = new QWidget();
    page->setProperty("k9role", "page");
    tabs->addTab(page, T(title));
    return page;
}

// A knob with its value text and caption below it, in a cell `w` pixels wide.
struct KnobWidgets {
    QWidget* knob;
    QLabel* value;
    QLabel* caption;
    void Hide() const {
        for (QWidget* w : {knob, static_cast<QWidget*>(value), static_cast<QWidget*>(caption)}) w->hide();
    }
};

KnobWidgets KnobCell(QWidget* parent, int knobId, int min, int max, const char* caption, int x, int y, int w,
                     int side) {
    KnobWidgets k;
    k.knob = Knob(parent, knobId, min, max, QRect(x + (w - side) / 2, y, side, side));
    k.value =
        Text(parent, QString(), knobId - 2000, QString::number(min), QRect(x, y + side + 1, w, 16), "value");
    k.caption = Text(parent, QString(), 0, T(caption), QRect(x, y + side + 17, w, 16), "caption");
    return k;
}

// The two ends of a knob's scale, beside the open bottom of its ring (for a knob cell at x, y).
void ScaleEnds(QWidget* parent, const QString& low, const QString& high, int x, int y, int w, int side) {
    const int left = x + (w - side) / 2, right = left + side, top = y + side - 18;
    const int lowX = qMax(0, left - 26);
    Text(parent, QString(), 0, low, QRect(lowX, top, left + 2 - lowX, 12), "scale",
         Qt::AlignRight | Qt::AlignVCenter);
    Text(parent, QString(), 0, high, QRect(right - 2, top, 28, 12), "scale",
         Qt::AlignLeft | Qt::AlignVCenter);
}

// ---------------------------------------------------------------------------------------------
// Caption

void BuildCaption(QWidget* root) {
    auto* bar = Panel(root, QStringLiteral("caption"), QRect(0, 0, 974, 46));
    bar->setProperty("k9role", "caption");
    auto* logo = new QLabel(bar);
    logo->setObjectName(QStringLiteral("img_logo"));
    logo->setPixmap(QIcon(QStringLiteral(":/icons/logo.svg")).pixmap(26, 26));
    logo->setGeometry(16, 10, 26, 26);
    Text(bar, QStringLiteral("txt_app_title"), 0, T(QT_TRANSLATE_NOOP("mainWindow", "NuvoraK9 Max 控制面板")),
         QRect(50, 0, 240, 46), "apptitle", Qt::AlignVCenter | Qt::AlignLeft);
    Text(bar, QStringLiteral("txt_eff_title"), 0, T(QT_TRANSLATE_NOOP("mainWindow", "当前音效:聊天")),
         QRect(337, 0, 300, 46), "efftitle");
    auto* menu =
        Button(bar, QStringLiteral("btn_menu"), 0, QString(), QRect(974 - 3 * 36 - 10, 9, 28, 28), "caption");
    menu->setIcon(QIcon(QStringLiteral(":/icons/menu.svg")));
    auto* min =
        Button(bar, QStringLiteral("btn_min"), 0, QString(), QRect(974 - 2 * 36 - 10, 9, 28, 28), "caption");
    min->setIcon(QIcon(QStringLiteral(":/icons/minimize.svg")));
    min->setToolTip(T(QT_TRANSLATE_NOOP("mainWindow", "Minimize")));
    auto* close =
        Button(bar, QStringLiteral("btn_close"), 2, QString(), QRect(974 - 36 - 10, 9, 28, 28), "close");
    close->setIcon(QIcon(QStringLiteral(":/icons/close.svg")));
    close->setToolTip(T(QT_TRANSLATE_NOOP("mainWindow", "Close")));
    for (QPushButton* b : {menu, min, close}) b->setIconSize(QSize(16, 16));
}

// ---------------------------------------------------------------------------------------------
// Effect buttons and effect lists (left column)

constexpr const char* kDeviceEffects[12] = {
    QT_TRANSLATE_NOOP("mainWindow", "聊天"),     QT_TRANSLATE_NOOP("mainWindow", "K歌"),
    QT_TRANSLATE_NOOP("mainWindow", "喊麦"),     QT_TRANSLATE_NOOP("mainWindow", "男变女"),
    QT_TRANSLATE_NOOP("mainWindow", "女变男"),   QT_TRANSLATE_NOOP("mainWindow", "电话音"),
    QT_TRANSLATE_NOOP("mainWindow", "娃娃音"),   QT_TRANSLATE_NOOP("mainWindow", "电音"),
    QT_TRANSLATE_NOOP("mainWindow", "听湿录干"), QT_TRANSLATE_NOOP("mainWindow", "自定义1"),
    QT_TRANSLATE_NOOP("mainWindow", "自定义2"),  QT_TRANSLATE_NOOP("mainWindow", "自定义3"),
};
constexpr const char* kMyEffects[12] = {
    QT_TRANSLATE_NOOP("mainWindow", "自定义4"),  QT_TRANSLATE_NOOP("mainWindow", "自定义5"),
    QT_TRANSLATE_NOOP("mainWindow", "自定义6"),  QT_TRANSLATE_NOOP("mainWindow", "自定义7"),
    QT_TRANSLATE_NOOP("mainWindow", "自定义8"),  QT_TRANSLATE_NOOP("mainWindow", "自定义9"),
    QT_TRANSLATE_NOOP("mainWindow", "自定义10"), QT_TRANSLATE_NOOP("mainWindow", "自定义11"),
    QT_TRANSLATE_NOOP("mainWindow", "自定义12"), QT_TRANSLATE_NOOP("mainWindow", "自定义13"),
    QT_TRANSLATE_NOOP("mainWindow", "自定义14"), QT_TRANSLATE_NOOP("mainWindow", "自定义15"),
};

void EffectGrid(QWidget* page, int firstId, const char* const (&names)[12]) {
    constexpr int kW = 76, kH = 34, kGapX = 8, kGapY = 8, kX0 = 10, kY0 = 10;
    for (int i = 0; i < 12; ++i) {
        const QRect r(kX0 + (i % 3) * (kW + kGapX), kY0 + (i / 3) * (kH + kGapY), kW, kH);
        Radio(page, firstId + i, T(names[i]), r, "effect");
    }
}

void BuildEffectArea(QWidget* root) {
    auto* tabs = Tabs(root, QStringLiteral("tab_effect"), 900, QRect(12, 54, 264, 218));
    EffectGrid(Page(tabs, QT_TRANSLATE_NOOP("mainWindow", "设备音效")), 10000, kDeviceEffects);
    EffectGrid(Page(tabs, QT_TRANSLATE_NOOP("mainWindow", "我的音效")), 10012, kMyEffects);

    auto* lists = Tabs(root, QStringLiteral("tab_effect_list"), 901, QRect(12, 280, 264, 190));
    auto* local = Page(lists, QT_TRANSLATE_NOOP("mainWindow", " 音效"));
    auto* cloud = Page(lists, QT_TRANSLATE_NOOP("mainWindow", "云音效"));
    for (auto [page, name] :
         {std::pair{local, "trctl_kx_eff_list"}, std::pair{cloud, "trctl_cloud_effectt"}}) {
        auto* tree = new QTreeWidget(page);
        tree->setObjectName(QString::fromLatin1(name));
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(true);
        tree->setIndentation(14);
        tree->setFocusPolicy(Qt::NoFocus);
        tree->setGeometry(4, 6, 256, 150);
    }
    auto* spinner = Named(new CBusySpinner(cloud), QStringLiteral("ani_fetch_cloud_eff"), 0);
    spinner->setToolTip(T(QT_TRANSLATE_NOOP("mainWindow", "正在获取云音效")));
    spinner->setGeometry(114, 60, 32, 32);
    spinner->hide();
    auto* refresh = Panel(cloud, QStringLiteral("wnd_cloud_eff_refresh"), QRect(4, 50, 256, 60));
    Text(refresh, QString(), 0, T(QT_TRANSLATE_NOOP("mainWindow", "获取失败，请检查网络连接")),
         QRect(0, 4, 256, 20), "hint");
    auto* retry = Button(refresh, QStringLiteral("btn_cloud_retry"), 0,
                         T(QT_TRANSLATE_NOOP("mainWindow", "重试")), QRect(98, 30, 60, 22), "link");
    Idle(retry);
    refresh->hide();

    auto* progress =
        Progress(root, QStringLiteral("progress_eff_download"), 0, 0, 100, QRect(20, 466, 248, 4));
    progress->hide();
}

// ---------------------------------------------------------------------------------------------
// Parameter area: mixer, equaliser, reverb / voice change, electronic voice

void BuildMixer(QWidget* pc) {
    auto* mixer = Panel(pc, QStringLiteral("panel_mixer"), QRect(0, 0, 680, 134));
    KnobCell(mixer, 8000, 0, 9, QT_TRANSLATE_NOOP("mainWindow", "话筒音量"), 8, 10, 84, 64);
    KnobCell(mixer, 8001, 0, 9, QT_TRANSLATE_NOOP("mainWindow", "伴奏音量"), 94, 10, 84, 64);
    KnobCell(mixer, 8009, -90, 0, QT_TRANSLATE_NOOP("mainWindow", "降噪等级"), 180, 10, 84, 64);
    // The computer accompaniment volume exists on the card but has no place in this window.
    KnobCell(mixer, 8002, 0, 9, QT_TRANSLATE_NOOP("mainWindow", "电脑伴奏音量"), 180, 10, 84, 64).Hide();

    const QRect meter(280, 14, 16, 91);
    LevelMeter(mixer, 9000, meter);
    LevelMeter(mixer, 9001, meter.translated(34, 0));
    Text(mixer, QString(), 0, T(QT_TRANSLATE_NOOP("mainWindow", "话筒")), QRect(266, 108, 44, 16), "caption");
    Text(mixer, QString(), 0, T(QT_TRANSLATE_NOOP("mainWindow", "伴奏")), QRect(300, 108, 44, 16), "caption");

    // Three columns: boxes for the +10 dB and ducking switches, sliding switches for the one-key
    // functions, on/off buttons for mute and original sound, then the two actions.
    constexpr int kX = 360, kColW[3] = {102, 112, 100}, kGap = 6;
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

constexpr const char* kEqPresets[10] = {
    QT_TRANSLATE_NOOP("mainWindow", "明亮"),    QT_TRANSLATE_NOOP("mainWindow", "磁性"),
    QT_TRANSLATE_NOOP("mainWindow", "温暖"),    QT_TRANSLATE_NOOP("mainWindow", "大众"),
    QT_TRANSLATE_NOOP("mainWindow", "动圈麦"),  QT_TRANSLATE_NOOP("mainWindow", "动圈麦2"),
    QT_TRANSLATE_NOOP("mainWindow", "自定义1"), QT_TRANSLATE_NOOP("mainWindow", "自定义2"),
    QT_TRANSLATE_NOOP("mainWindow", "自定义3"), QT_TRANSLATE_NOOP("mainWindow", "自定义4"),
};
constexpr const char* kBandLabels[10] = {"55", "92", "150", "267", "500", "751", "904", "2k", "4k", "10k"};

void BuildEqualiser(QWidget* pc) {
    auto* eq = Panel(pc, QStringLiteral("panel_eq"), QRect(0, 142, 372, 276));
    constexpr int kW = 54, kH = 24;
    for (int i = 0; i < 10; ++i) {
        Radio(eq, 11101 + i, T(kEqPresets[i]), QRect(8 + (i % 5) * (kW + 4), 8 + (i / 5) * (kH + 5), kW, kH),
              "preset");
    }
    Idle(Button(eq, QString(), 12001, T(QT_TRANSLATE_NOOP("mainWindow", "保存预设")), QRect(300, 8, 64, kH)));
    Idle(Button(eq, QString(), 13001, T(QT_TRANSLATE_NOOP("mainWindow", "恢复默认")),
                QRect(300, 8 + kH + 5, 64, kH)));

    // A display of the ten bands: a curve only, no grid and no handles.
    auto* curve = Named(new ui::NvEQ(eq), QStringLiteral("eq_curve"), 0);
    new ui::NvEqCurve(curve);
    // No grid and no labels here, so the plot takes the whole box.
    curve->SetLdist(6);
    curve->SetRdist(6);
    curve->SetTdist(6);
    curve->SetBdist(6);
    curve->setGeometry(8, 66, 356, 74);
    curve->AdoptChildren();

    constexpr int kColW = 35, kX0 = 11;
    for (int i = 0; i < 10; ++i) {
        const int x = kX0 + i * kColW;
        Text(eq, QString(), 6025 + i, QStringLiteral("0.0"), QRect(x, 146, kColW, 16), "value");
        VSlider(eq, QString(), 2025 + i, 0, 240, QRect(x + (kColW - 17) / 2, 164, 17, 88));
        Text(eq, QString(), 0, QString::fromLatin1(kBandLabels[i]), QRect(x, 254, kColW, 16), "caption");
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

// The tab page is 300 × 162 below a 28-pixel tab bar.
void BuildReverbPage(QWidget* page) {
    auto* scroll = Named(new QScrollArea(page), QStringLiteral("reverb_scrollview"), 0);
    scroll->setGeometry(4, 6, 222, 60);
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
                QRect(232, 8, 62, kH)));
    Idle(Button(page, QString(), 13002, T(QT_TRANSLATE_NOOP("mainWindow", "恢复默认")),
                QRect(232, 37, 62, kH)));

    constexpr int kCell = 73, kY = 74, kSide = 46;
    KnobCell(page, 8020, 0, 60, QT_TRANSLATE_NOOP("mainWindow", "混响时长"), 4, kY, kCell, kSide);
    ScaleEnds(page, QStringLiteral("0"), QStringLiteral("6000"), 4, kY, kCell, kSide);
    KnobCell(page, 8022, 0, 100, QT_TRANSLATE_NOOP("mainWindow", "混响比例"), 4 + kCell, kY, kCell, kSide);
    KnobCell(page, 8023, 0, 100, QT_TRANSLATE_NOOP("mainWindow", "混响音量"), 4 + 2 * kCell, kY, kCell,
             kSide);
    KnobCell(page, 8038, 0, 160, QT_TRANSLATE_NOOP("mainWindow", "预延迟量"), 4 + 3 * kCell, kY, kCell,
             kSide);
}

void BuildVoicePage(QWidget* page) {
    constexpr int kW = 54, kH = 24;
    for (int i = 0; i < 8; ++i) {
        Radio(page, 11301 + i, T(kVoicePresets[i]),
              QRect(8 + (i % 4) * (kW + 4), 8 + (i / 4) * (kH + 5), kW, kH), "preset");
    }
    Idle(Button(page, QString(), 12003, T(QT_TRANSLATE_NOOP("mainWindow", "保存预设")),
                QRect(238, 8, 56, kH)));
    Idle(Button(page, QString(), 13003, T(QT_TRANSLATE_NOOP("mainWindow", "恢复默认")),
                QRect(238, 37, 56, kH)));
    constexpr int kCell = 100, kY = 74, kSide = 46;
    KnobCell(page, 8016, 0, 100, QT_TRANSLATE_NOOP("mainWindow", "变声音量"), 40, kY, kCell, kSide);
    KnobCell(page, 8017, 0, 250, QT_TRANSLATE_NOOP("mainWindow", "变声等级"), 160, kY, kCell, kSide);
    ScaleEnds(page, QStringLiteral("-125"), QStringLiteral("125"), 160, kY, kCell, kSide);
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
    for (int k = 0; k < 12; ++k) {
        Radio(ev, 600019 + 1000 * k, QString::fromLatin1(kKeys[k]),
              QRect(6 + (k % 6) * (kW + 4), 26 + (k / 6) * (kH + 4), kW, kH), "key");
    }
}

void BuildParamArea(QWidget* root) {
    auto* pc = Named(new QWidget(root), QStringLiteral("param_content"), 0);
    pc->setGeometry(282, 54, 680, 418);
    BuildMixer(pc);
    BuildEqualiser(pc);

    auto* tabs = Tabs(pc, QStringLiteral("tab_reverb_pitch"), 902, QRect(380, 142, 300, 190));
    BuildReverbPage(Page(tabs, QT_TRANSLATE_NOOP("mainWindow", "混响   ")));
    BuildVoicePage(Page(tabs, QT_TRANSLATE_NOOP("mainWindow", "变声  ")));
    BuildElectronicVoice(pc);

    // Overlays over the areas an effect does not use; the effects page shows and hides them.
    const QRect eqArea(0, 142, 372, 276), tabArea(380, 142, 300, 190), tabBar(380, 142, 300, 28);
    const QRect pageArea(380, 170, 300, 162), electricArea(380, 338, 300, 80);
    const QRect tab0(380, 142, tabs->tabBar()->tabRect(0).width(), 28);
    const QRect tab1(tab0.right() + 1, 142, tabs->tabBar()->tabRect(1).width(), 28);
    const QRect nrKnob(180 + 10, 10, 64, 64 + 34);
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
    Q_UNUSED(tabBar);
    for (auto* o : pc->findChildren<CForbidOverlay*>(QString(), Qt::FindDirectChildrenOnly)) o->hide();
}

// ---------------------------------------------------------------------------------------------
// Sound pads and recorder (bottom row)

void BuildSoundPads(QWidget* root) {
    auto* tabs = Tabs(root, QStringLiteral("tab_sound"), 0, QRect(12, 480, 690, 136));
    const std::pair<const char*, const char*> pages[] = {
        {QT_TRANSLATE_NOOP("mainWindow", "收藏夹"), "scrollview_sound_common"},
        {QT_TRANSLATE_NOOP("mainWindow", "本地"), "scrollview_sound_local"},
        {QT_TRANSLATE_NOOP("mainWindow", "已下载"), "scrollview_sound_download"},
    };
    for (const auto& [title, name] : pages) {
        QWidget* page = Page(tabs, title);
        auto* scroll = Named(new QScrollArea(page), QString::fromLatin1(name), 0);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setGeometry(0, 4, 690, 100);
        scroll->setWidgetResizable(true);
        auto* content = new QWidget();
        content->setProperty("k9role", "page");
        scroll->setWidget(content);
    }
    auto* spinner = Named(new CBusySpinner(root), QStringLiteral("ani_fetch_cloud_sound"), 0);
    spinner->setGeometry(340, 540, 28, 28);
    spinner->hide();
    auto* retry =
        Button(root, QStringLiteral("btn_cloud_sound_retry"), 0,
               T(QT_TRANSLATE_NOOP("mainWindow", "重新获取云特效")), QRect(296, 544, 116, 22), "link");
    Idle(retry);
    retry->hide();

    auto* cs = Panel(root, QStringLiteral("container_sound"), QRect(12, 618, 690, 32));
    Text(cs, QStringLiteral("txt_sound_play_time"), 0, QStringLiteral("00:00:00"), QRect(10, 0, 70, 32),
         "time");
    Progress(cs, QStringLiteral("progress_sound_play"), 0, 0, 100, QRect(86, 14, 380, 4));
    auto* stop = Button(cs, QStringLiteral("btn_sound_stop"), 0, QString(), QRect(476, 4, 24, 24), "icon");
    stop->setIcon(QIcon(QStringLiteral(":/icons/stop.svg")));
    stop->setToolTip(T(QT_TRANSLATE_NOOP("mainWindow", "Stop")));
    auto* volume = Button(cs, QStringLiteral("btn_volume"), 0, QString(), QRect(506, 4, 24, 24), "icon");
    volume->setIcon(QIcon(QStringLiteral(":/icons/volume.svg")));
    // The volume value and slider belong to the volume popup; they stay hidden in the strip.
    Text(cs, QStringLiteral("txt_sound_volume"), 0, QStringLiteral("100"), QRect(534, 0, 28, 32), "value")
        ->hide();
    VSlider(cs, QStringLiteral("slider_sound_volume"), 0, 0, 100, QRect(534, 4, 20, 24))->hide();
    Check(cs, QStringLiteral("chk_hotkey_switch"), 0, T(QT_TRANSLATE_NOOP("mainWindow", "快捷键")),
          QRect(590, 4, 92, 24), "switch");
    for (QPushButton* b : {stop, volume}) Idle(b);
}

void BuildRecorder(QWidget* root) {
    auto* rec = Panel(root, QStringLiteral("container_record"), QRect(710, 480, 252, 170));
    Text(rec, QString(), 0, T(QT_TRANSLATE_NOOP("mainWindow", "录音")), QRect(12, 6, 80, 20), "section",
         Qt::AlignVCenter | Qt::AlignLeft);
    auto* loading = Named(new CBusySpinner(rec), QStringLiteral("loading"), 0);
    loading->setGeometry(222, 6, 20, 20);
    loading->hide();
    Text(rec, QStringLiteral("txt_record_time"), 0, QStringLiteral("00:00:00"), QRect(0, 28, 252, 34),
         "bigtime");
    auto* level = Named(new ui::NvProgressEX(rec), QStringLiteral("channel_volume"), 0);
    level->SetSkinPosBottom(QStringLiteral("meter/skin_record_flash_pos"));
    level->SetSkinPosMid(QStringLiteral("meter/skin_image_flashing_bg"));
    level->SetRange(0, 100);
    level->setGeometry(16, 66, 220, 6);
    level->setEnabled(false);
    auto* record = Button(rec, QStringLiteral("btn_record"), 0, QString(), QRect(101, 78, 50, 50), "record");
    record->setCheckable(true);
    record->setIcon(QIcon(QStringLiteral(":/icons/record.svg")));
    record->setIconSize(QSize(22, 22));
    auto* play =
        Button(rec, QStringLiteral("btn_record_playback"), 0, QString(), QRect(48, 88, 32, 32), "round");
    play->setCheckable(true);
    play->setIcon(QIcon(QStringLiteral(":/icons/play.svg")));
    auto* save = Button(rec, QStringLiteral("btn_record_save"), 0, T(QT_TRANSLATE_NOOP("mainWindow", "保存")),
                        QRect(172, 90, 48, 28));
    save->setToolTip(T(QT_TRANSLATE_NOOP("mainWindow", "Save as mp3")));
    VSlider(rec, QStringLiteral("slider_play_progress"), 0, 0, 100, QRect(72, 140, 170, 16), Qt::Horizontal);
    Text(rec, QStringLiteral("txt_play_time"), 0, QStringLiteral("00:00:00"), QRect(8, 136, 62, 24), "time");
    for (QPushButton* b : {record, play, save}) Idle(b);
}

void BuildWholeWindowOverlays(QWidget* root) {
    // The card is missing: the effect buttons and the parameters are blocked until it arrives.
    auto* dev = new CForbidOverlay(QStringLiteral("forbid_device_conn_status"),
                                   {QRect(12, 54, 264, 218), QRect(282, 54, 680, 418)}, root);
    dev->SetDim(170);
    Text(dev, QStringLiteral("txt_dev_status"), 0, QString(), QRect(270, 180, 680, 40), "devstatus")->hide();
    auto* op = new CForbidOverlay(QStringLiteral("forbid_operation"), {QRect(12, 54, 950, 418)}, root);
    op->SetDim(60);
    op->hide();
    auto* rec = new CForbidOverlay(QStringLiteral("record_display_wnd"), {QRect(0, 46, 974, 616)}, root);
    rec->hide();
    dev->raise();
    op->raise();
    rec->raise();
}

}  // namespace

void CMainWndLayout::Build(QWidget* root) {
    BuildCaption(root);
    BuildEffectArea(root);
    BuildParamArea(root);
    BuildSoundPads(root);
    BuildRecorder(root);
    BuildWholeWindowOverlays(root);
}

}  // namespace k9
