/*
 * Builds a showcase window of the panel's custom controls and keeps them moving for screenshots.
 * The constructor puts a header above a three-row grid of cards, each made by one Build method
 * from the Label, Card and Selector helpers, then starts a 40 ms timer that calls Tick. Tick
 * animates the members the builders saved: the two level meters, the reverb ratio knob, the play
 * position, the download bar and the level source the channel group reads. ShowTransientDemos
 * makes the input dialog and an EQ slider open their tip windows, and Render must come after it to
 * paint those tips over a grab of the window.
 */
#include "GalleryWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "ui/controls/CTipWnd.h"
#include "ui/controls/ControlUtil.h"
#include "ui/controls/HotKey.h"
#include "ui/controls/NvCheckButton.h"
#include "ui/controls/NvComboBtn.h"
#include "ui/controls/NvRadioButton.h"
#include "ui/controls/NvRotaryKnob.h"
#include "ui/controls/NvSlider.h"
#include "ui/controls/NvSlider2.h"
#include "ui/controls/SDlgInput.h"
#include "ui/controls/SEdit2.h"
#include "ui/controls/SInputHotKeyDlg.h"
#include "ui/controls/SScrollText.h"
#include "ui/controls/SSimpleToolTip.h"

#if __has_include("ui/controls/NvVumeter.h") && __has_include("ui/controls/NvProgressEX1.h") && \
                                                              __has_include("ui/controls/NvVuGroup.h")
#include "ui/controls/NvProgress.h"
#include "ui/controls/NvProgressEX1.h"
#include "ui/controls/NvVuGroup.h"
#include "ui/controls/NvVumeter.h"
// Set only when the meter headers are present. The download bar, the skinned mixer meters and the
// channel level group are built under it; without it the mixer falls back to SProgress and the
// other two are left out.
#define K9_GALLERY_METERS 1
#endif
#if __has_include("ui/controls/eq/NvEQ.h") && __has_include("ui/controls/SMoveThumb.h")
#include "ui/controls/eq/EqFilterType.h"
#include "ui/controls/eq/NvEQ.h"
#include "ui/controls/eq/NvEqCurve.h"
#include "ui/controls/eq/NvEqGrid.h"
#include "ui/controls/SMoveThumb.h"
// Gates only the NvEQ curve view in the equaliser card; the ten gain sliders beside it are built
// either way.
#define K9_GALLERY_EQ 1
#endif

using namespace ui;

namespace {

// Rules are matched by object name, which Label sets from its role argument. The "ui--SScrollText"
// selector is the Qt style sheet form for the namespaced class ui::SScrollText, with "::" written
// as "--".
const char* kGalleryStyle = R"(
GalleryWindow { background: #17181c; }
QFrame#card { background: #202126; border: 1px solid #2a2b31; border-radius: 10px; }
QLabel#card_title { font-size: 13px; font-weight: 600; color: #f2f3f5; }
QLabel#caption { color: #9298a3; }
QLabel#value { font-size: 13px; font-weight: 600; color: #E0E0E0; }
QLabel#band { color: #7d828d; font-size: 11px; }
QLabel#app_title { font-size: 16px; font-weight: 700; color: #ffffff; }
QLabel#logo { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #3fd3d6, stop:1 #178e92);
              border-radius: 7px; color: #0b1d1e; font-weight: 800; font-size: 13px; }
QFrame#header { background: #1d1e23; border-bottom: 1px solid #2a2b31; }
ui--SScrollText { color: #21b8bc; font-size: 13px; }
)";

// The role string becomes the object name, so the style sheet's QLabel#role rule styles the label.
// The parent may stay null because adding the label to a layout reparents it.
QLabel* Label(const QString& text, const char* role, QWidget* parent = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(role));
    return l;
}

// A rounded panel with a title; returns the panel and hands out its content layout.
QFrame* Card(const QString& title, QVBoxLayout** content) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 12, 16, 14);
    v->setSpacing(10);
    v->addWidget(Label(title, "card_title"));
    *content = v;
    return card;
}

// Button must take a QWidget* parent in its constructor and have setText; SetControlId must accept
// it. The size is fixed at 64 by 28 unless the caller passes its own.
template <class Button>
Button* Selector(const QString& text, int id, QWidget* parent, int width = 64, int height = 28) {
    auto* b = new Button(parent);
    b->setText(text);
    SetControlId(b, id);
    b->setFixedSize(width, height);
    return b;
}

}  // namespace

// The grid has three rows. In row 0, effects sit in column 0 and the mixer spans columns 1 to 2.
// In row 1, the equaliser spans columns 0 to 1 and reverb takes column 2. In row 2, voice takes
// column 0, sound and hotkey are stacked in column 1, and dialogs take column 2.
GalleryWindow::GalleryWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GalleryWindow"));
    setWindowTitle(tr("K9 Max 控件一览"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString::fromLatin1(kGalleryStyle));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(BuildHeader());

    auto* body = new QGridLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(14);
    body->addWidget(BuildEffects(), 0, 0);
    body->addWidget(BuildMixer(), 0, 1, 1, 2);
    body->addWidget(BuildEqualiser(), 1, 0, 1, 2);
    body->addWidget(BuildReverb(), 1, 2);
    body->addWidget(BuildVoice(), 2, 0);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(14);
    middle->addWidget(BuildSound());
    middle->addWidget(BuildHotKey());
    body->addLayout(middle, 2, 1);
    body->addWidget(BuildDialogs(), 2, 2);
    root->addLayout(body);

    // The timer is connected before it starts, and Tick runs once at once so the first paint
    // already shows moving values. At 40 ms per tick and 0.04 added per Tick, m_t gains about 1.0
    // per second, though the timer does not guarantee that rate.
    connect(&m_demo, &QTimer::timeout, this, [this] { Tick(); });
    m_demo.start(40);
    Tick();
}

// Fixed 52 px bar: logo, title, scrolling effect summary, a stretch, then the device combo and
// search edit pushed to the right edge.
QWidget* GalleryWindow::BuildHeader() {
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("header"));
    header->setFixedHeight(52);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(18, 0, 18, 0);
    h->setSpacing(12);
    auto* logo = Label(QStringLiteral("K9"), "logo");
    logo->setAlignment(Qt::AlignCenter);
    logo->setFixedSize(30, 30);
    h->addWidget(logo);
    h->addWidget(Label(tr("K9 Max 声卡控制面板"), "app_title"));
    h->addSpacing(24);
    auto* effect = new SScrollText;
    effect->setObjectName(QStringLiteral("txt_eff_title"));
    effect->setText(tr("当前音效:聊天  ·  话筒 +10dB  ·  一键降噪已开启  ·  混响: 专业歌手  ·  变声: 关闭"));
    effect->setFixedSize(300, 22);
    effect->setSpeed(20);
    h->addWidget(effect);
    h->addStretch(1);
    auto* device = new NvComboBtn;
    device->setText(tr("输出设备: K9 Max"));
    device->setAnimateTime(200);
    device->setFixedHeight(30);
    h->addWidget(device);
    auto* search = new SEdit2;
    search->setCueText(tr("搜索音效…"));
    search->setFixedSize(170, 30);
    h->addWidget(search);
    return header;
}

QWidget* GalleryWindow::BuildEffects() {
    QVBoxLayout* v = nullptr;
    QFrame* card = Card(tr("设备音效"), &v);
    auto* tabs = new QWidget;
    auto* th = new QHBoxLayout(tabs);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(6);
    // Two tab buttons get ids 900 and 901, and only the first starts checked.
    for (const auto& [text, id] : {std::pair{tr("设备音效"), 0}, std::pair{tr("我的音效"), 1}}) {
        auto* tab = Selector<NvRadioButton>(text, 900 + id, tabs, 84, 26);
        tab->setAutoCheck(1);
        tab->setChecked(id == 0);
        th->addWidget(tab);
    }
    th->addStretch(1);
    v->addWidget(tabs);

    auto* grid = new QWidget;
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(8);
    const QStringList names = {tr("聊天"),     tr("K歌"),     tr("喊麦"),    tr("男变女"),
                               tr("女变男"),   tr("电话音"),  tr("娃娃音"),  tr("电音"),
                               tr("听湿录干"), tr("自定义1"), tr("自定义2"), tr("自定义3")};
    // Twelve presets get ids 10000 to 10011 in rows of four, placed by i / 4 and i % 4; i = 5
    // lands at row 1, column 1. Only the first starts checked.
    for (int i = 0; i < names.size(); ++i) {
        auto* b = Selector<NvRadioButton>(names[i], 10000 + i, grid, 72, 34);
        b->setAutoCheck(1);
        b->setChecked(i == 0);
        g->addWidget(b, i / 4, i % 4);
    }
    v->addWidget(grid);
#ifdef K9_GALLERY_METERS
    auto* download = new QHBoxLayout;
    download->addWidget(Label(tr("云音效下载"), "caption"));
    // The bar and its percent label are saved in m_download and m_downloadText, and Tick updates
    // both together.
    m_download = new NvProgress;
    m_download->setObjectName(QStringLiteral("progress_eff_download"));
    m_download->SetRange(0, 100);
    m_download->setFixedHeight(6);
    download->addWidget(m_download, 1);
    m_downloadText = Label(QStringLiteral("0%"), "caption");
    m_downloadText->setFixedWidth(34);
    m_downloadText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    download->addWidget(m_downloadText);
    v->addLayout(download);
#endif
    auto* row = new QHBoxLayout;
    // A null parent is fine here; the row layout reparents the button when it is installed in the
    // card.
    auto* one = Selector<NvCheckButton>(tr("一键原声"), 7003, nullptr, 96, 30);
    one->setObjectName(QStringLiteral("Oneclick_soundTrack"));
    one->setAutoCheck(1);
    auto* save = new QPushButton(tr("保存音效"));
    SetControlId(save, 12100);
    row->addWidget(one);
    row->addStretch(1);
    row->addWidget(save);
    v->addLayout(row);
    v->addStretch(1);
    return card;
}

// Stacks the caption, the knob and a value label. The label's id is the knob's id minus 2000, so
// 8000 gives 6000.
QWidget* GalleryWindow::KnobBlock(int id, const QString& caption, int min, int max, int value,
                                  std::function<QString(int)> format) {
    auto* block = new QWidget;
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* knob = new NvRotaryKnob(block);
    SetControlId(knob, id);
    knob->setFixedSize(82, 80);
    knob->setFgRadius(32);
    knob->setIncludedAngle(70);
    knob->setDotRadius(25);
    knob->setDotSkin(QString());
    knob->setRange(min, max);
    knob->setValue(value);
    // The label gets its first text from format(value) directly, because the knob's value was set
    // before the connection below existed.
    auto* text = Label(format(value), "value");
    SetControlId(text, id - 2000);
    text->setAlignment(Qt::AlignCenter);
    // format is captured by copy so it outlives this call. Using text as the context object ends
    // the connection when the label is destroyed.
    connect(knob, &QAbstractSlider::valueChanged, text, [text, format](int v) { text->setText(format(v)); });
    auto* cap = Label(caption, "caption");
    cap->setAlignment(Qt::AlignCenter);
    v->addWidget(cap);
    v->addWidget(knob, 0, Qt::AlignHCenter);
    v->addWidget(text);
    return block;
}

QWidget* GalleryWindow::BuildMixer() {
    QVBoxLayout* v = nullptr;
    QFrame* card = Card(tr("话筒与伴奏"), &v);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // Knobs 8000 and 8001 show the raw 0 to 9 value. The noise level knob shows "-36 dB" for its
    // start value on a -90 to 0 range.
    const auto plain = [](int x) { return QString::number(x); };
    row->addWidget(KnobBlock(8000, tr("话筒音量"), 0, 9, 7, plain));
    row->addWidget(KnobBlock(8001, tr("伴奏音量"), 0, 9, 5, plain));
    row->addWidget(
        KnobBlock(8009, tr("降噪等级"), -90, 0, -36, [](int x) { return QStringLiteral("%1 dB").arg(x); }));

    auto* meters = new QWidget;
    auto* mg = new QGridLayout(meters);
    mg->setContentsMargins(12, 4, 0, 0);
    mg->setHorizontalSpacing(10);
    mg->setVerticalSpacing(4);
    const QStringList meterNames = {tr("话筒"), tr("伴奏")};
    // The meters get ids 9000 and 9001 and a range of 0 to 90. They are pushed in that order, and
    // Tick relies on exactly two entries, index 0 for the microphone level and index 1 for
    // accompaniment.
    for (int i = 0; i < 2; ++i) {
#ifdef K9_GALLERY_METERS
        auto* meter = new NvProgressEX1(meters);
        meter->SetSkinPosBottom(QStringLiteral("skin_LevelMeter_pos_bottom2x"));
        meter->SetSkinPosMid(QStringLiteral("skin_LevelMeter_pos_mid2x"));
        meter->SetSkinPosTop(QStringLiteral("skin_LevelMeter_pos_top2x"));
#else
        auto* meter = new SProgress(meters);
#endif
        SetControlId(meter, 9000 + i);
        meter->SetVertical(true);
        meter->SetRange(0, 90);
        meter->setFixedSize(12, 110);
        m_meters.push_back(meter);
        mg->addWidget(meter, 0, i, Qt::AlignHCenter);
        auto* cap = Label(meterNames[i], "caption");
        mg->addWidget(cap, 1, i, Qt::AlignHCenter);
    }
    row->addWidget(meters);
    row->addStretch(1);

    auto* checks = new QVBoxLayout;
    checks->setSpacing(8);
    const std::pair<QString, int> boxes[] = {
        {tr("话筒+10dB"), 7000}, {tr("外接伴奏+10dB"), 7001}, {tr("闪避开关"), 7002}};
    // Both loops build the same button. They differ only in the "kind" property, "box" or
    // "switch", and in which one starts checked: 7000 here, 7005 below.
    for (const auto& [text, id] : boxes) {
        auto* c = new NvCheckButton;
        c->setProperty("kind", QStringLiteral("box"));
        c->setText(text);
        SetControlId(c, id);
        c->setAutoCheck(1);
        c->setChecked(id == 7000);
        checks->addWidget(c);
    }
    const std::pair<QString, int> switches[] = {
        {tr("一键内放"), 7004}, {tr("一键降噪"), 7005}, {tr("消原声"), 7006}};
    for (const auto& [text, id] : switches) {
        auto* c = new NvCheckButton;
        c->setProperty("kind", QStringLiteral("switch"));
        c->setText(text);
        SetControlId(c, id);
        c->setAutoCheck(1);
        c->setChecked(id == 7005);
        checks->addWidget(c);
    }
    row->addLayout(checks);
    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    // The text is left empty because the button carries two texts and two tips, set below; it
    // starts checked.
    auto* mute = Selector<NvCheckButton>(QString(), 7007, nullptr, 96, 30);
    mute->setAutoCheck(1);
    mute->setText1(tr("话筒静音"));
    mute->setText2(tr("已静音"));
    mute->setTip1(tr("点击静音话筒"));
    mute->setTip2(tr("点击恢复话筒"));
    mute->setMultitext(QStringLiteral("1"));
    mute->setMultitip(QStringLiteral("1"));
    mute->setChecked(true);
    auto* restore = new QPushButton(tr("恢复默认"));
    SetControlId(restore, 11000);
    right->addStretch(1);
    right->addWidget(mute);
    right->addWidget(restore);
    row->addSpacing(8);
    row->addLayout(right);
    v->addLayout(row);
    return card;
}

QWidget* GalleryWindow::BuildEqualiser() {
    QVBoxLayout* v = nullptr;
    QFrame* card = Card(tr("均衡器"), &v);
    auto* presets = new QWidget;
    auto* ph = new QHBoxLayout(presets);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(6);
    const QStringList names = {tr("明亮"),    tr("磁性"),    tr("温暖"),    tr("大众"),    tr("动圈麦"),
                               tr("动圈麦2"), tr("自定义1"), tr("自定义2"), tr("自定义3"), tr("自定义4")};
    // Presets get ids 11101 to 11110. The one at index 1 starts checked, which is the preset the
    // gains below are described as.
    for (int i = 0; i < names.size(); ++i) {
        auto* b = Selector<NvRadioButton>(names[i], 11101 + i, presets, 62, 26);
        b->setAutoCheck(1);
        b->setChecked(i == 1);
        ph->addWidget(b);
    }
    ph->addStretch(1);
    auto* save = new QPushButton(tr("保存预设"));
    SetControlId(save, 12001);
    ph->addWidget(save);
    v->addWidget(presets);

    // Gains in tenths of a dB around the middle of 0..240 ("磁性": warm lows, a little presence).
    const int gains[10] = {150, 162, 141, 118, 104, 112, 131, 146, 138, 122};
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
#ifdef K9_GALLERY_EQ
    auto* eq = new NvEQ;
    eq->setObjectName(QStringLiteral("eq_curve"));
    new NvEqGrid(eq);
    new NvEqCurve(eq);
    const double freqs[10] = {55, 92, 150, 267, 500, 751, 904, 2000, 4000, 10000};
    for (int i = 0; i < 10; ++i) {
        auto* thumb = new SMoveThumb(eq);
        SetControlId(thumb, i);
        thumb->SetCenterColor(QColor(33, 184, 188));
        // Slider units are turned into dB with (gain - 120) / 10, so 150 gives +3.0 and 104 gives
        // -1.6. Each band is peaking with Q 1.4, and the thumbs get ids 0 to 9 in band order.
        eq->AddBand(static_cast<int>(EqFilterType::Peaking), freqs[i], (gains[i] - 120) / 10.0, 1.4);
    }
    eq->setFixedSize(420, 170);
    // Called once, after all ten bands are added and the size is fixed.
    eq->RecalcAll();
    row->addWidget(eq);
#endif
    auto* sliders = new QWidget;
    auto* sg = new QGridLayout(sliders);
    sg->setContentsMargins(0, 0, 0, 0);
    sg->setHorizontalSpacing(14);
    sg->setVerticalSpacing(4);
    const QStringList bands = {QStringLiteral("55"),  QStringLiteral("92"),  QStringLiteral("150"),
                               QStringLiteral("267"), QStringLiteral("500"), QStringLiteral("751"),
                               QStringLiteral("904"), QStringLiteral("2k"),  QStringLiteral("4k"),
                               QStringLiteral("10k")};
    // Shows the same dB conversion as the curve: 162 gives "+4.2" and 118 gives "-0.2".
    const auto db = [](int x) { return QString::asprintf("%+.1f", (x - 120) / 10.0); };
    // Sliders get ids 2025 to 2034 and their value labels 6025 to 6034, in the same 0 to 240 units
    // as gains. Each slider goes into m_eqSliders, and ShowTransientDemos uses the one at index 1.
    for (int i = 0; i < 10; ++i) {
        auto* s = new NvSlider(sliders);
        SetControlId(s, 2025 + i);
        s->setVertical(true);
        s->setThumbInRail(true);
        s->setFixedSize(17, 92);
        s->setRange(0, 240);
        s->setValue(gains[i]);
        s->setShowPercent(1);
        s->setDelta(-120);
        auto* value = Label(db(gains[i]), "caption");
        SetControlId(value, 6025 + i);
        value->setAlignment(Qt::AlignCenter);
        connect(s, &QAbstractSlider::valueChanged, value, [value, db](int x) { value->setText(db(x)); });
        sg->addWidget(value, 0, i, Qt::AlignHCenter);
        sg->addWidget(s, 1, i, Qt::AlignHCenter);
        sg->addWidget(Label(bands[i], "band"), 2, i, Qt::AlignHCenter);
        m_eqSliders.push_back(s);
    }
    row->addWidget(sliders);
    row->addStretch(1);
    v->addLayout(row);
    v->addStretch(1);
    return card;
}

QWidget* GalleryWindow::BuildReverb() {
    QVBoxLayout* v = nullptr;
    QFrame* card = Card(tr("混响"), &v);
    auto* presets = new QWidget;
    auto* pg = new QGridLayout(presets);
    pg->setContentsMargins(0, 0, 0, 0);
    pg->setSpacing(6);
    const QStringList names = {tr("专业歌手"), tr("业余歌手"), tr("现场表演"),
                               tr("说唱表演"), tr("歌手1"),    tr("歌手2")};
    // Six presets get ids 11201 to 11206 in two rows of three, placed by i / 3 and i % 3.
    for (int i = 0; i < names.size(); ++i) {
        auto* b = Selector<NvRadioButton>(names[i], 11201 + i, presets, 72, 26);
        b->setAutoCheck(1);
        b->setChecked(i == 0);
        pg->addWidget(b, i / 3, i % 3);
    }
    v->addWidget(presets);
    auto* knobs = new QGridLayout;
    knobs->setSpacing(4);
    // Shows the value times 100, so 24 reads "2400 ms" and the 0 to 60 range covers 0 to 6000 ms.
    knobs->addWidget(KnobBlock(8020, tr("混响时长"), 0, 60, 24,
                               [](int x) { return QStringLiteral("%1 ms").arg(x * 100); }),
                     0, 0);
    auto* ratio =
        KnobBlock(8022, tr("混响比例"), 0, 100, 45, [](int x) { return QStringLiteral("%1%").arg(x); });
    // The block's only NvRotaryKnob is saved so Tick can sweep it. Tick's 50 + 40·sin keeps it
    // between 10 and 90, inside 0 to 100.
    m_demoKnob = ratio->findChild<NvRotaryKnob*>();
    knobs->addWidget(ratio, 0, 1);
    knobs->addWidget(
        KnobBlock(8023, tr("混响音量"), 0, 100, 70, [](int x) { return QStringLiteral("%1%").arg(x); }), 1,
        0);
    knobs->addWidget(
        KnobBlock(8038, tr("预延迟量"), 0, 160, 40, [](int x) { return QStringLiteral("%1 ms").arg(x); }), 1,
        1);
    v->addLayout(knobs);
    return card;
}

QWidget* GalleryWindow::BuildVoice() {
    QVBoxLayout* v = nullptr;
    QFrame* card = Card(tr("变声 · 电音"), &v);
    auto* top = new QHBoxLayout;
    top->addWidget(
        KnobBlock(8016, tr("变声音量"), 0, 100, 80, [](int x) { return QStringLiteral("%1%").arg(x); }));
    // Shows the value offset by 125, so the start value 165 reads "+40" and the range 0 to 250
    // reads -125 to +125.
    top->addWidget(KnobBlock(8017, tr("变声等级"), 0, 250, 165,
                             [](int x) { return QString::asprintf("%+d", x - 125); }));
    auto* scale = new QVBoxLayout;
    scale->setSpacing(6);
    scale->addStretch(1);
    auto* scaleBox = new QWidget;
    auto* sb = new QVBoxLayout(scaleBox);
    sb->setContentsMargins(0, 0, 0, 0);
    for (const auto& [text, id] : {std::pair{tr("大调"), 600018}, std::pair{tr("小调"), 601018}}) {
        auto* r = new NvRadioButton(scaleBox);
        r->setProperty("kind", QStringLiteral("dot"));
        r->setText(text);
        SetControlId(r, id);
        r->setAutoCheck(1);
        r->setChecked(id == 600018);
        sb->addWidget(r);
    }
    scale->addWidget(scaleBox);
    scale->addStretch(1);
    top->addLayout(scale);
    v->addLayout(top);
    auto* keys = new QWidget;
    auto* kg = new QGridLayout(keys);
    kg->setContentsMargins(0, 0, 0, 0);
    kg->setSpacing(5);
    const char* names[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    // Keys get ids 600019 + 1000·k, so C is 600019 and A (k = 9) is 609019. They sit in two rows
    // of six, and A starts checked.
    for (int k = 0; k < 12; ++k) {
        auto* b = Selector<NvRadioButton>(QString::fromLatin1(names[k]), 600019 + 1000 * k, keys, 38, 26);
        b->setAutoCheck(1);
        b->setChecked(k == 9);
        kg->addWidget(b, k / 6, k % 6);
    }
    v->addWidget(keys);
    auto* fine = new QHBoxLayout;
    fine->addWidget(Label(tr("音调微调"), "caption"));
    auto* pitch = new NvSlider2;
    pitch->setRange(-12, 12);
    pitch->setSelectPos(0);
    pitch->setValue(5);
    pitch->setShowPercent(1);
    pitch->setFixedHeight(16);
    fine->addWidget(pitch, 1);
    // The label is preset to "+5" to match setValue(5), which ran before the connection below.
    auto* pitchText = Label(QStringLiteral("+5"), "value");
    pitchText->setFixedWidth(28);
    connect(pitch, &QAbstractSlider::valueChanged, pitchText,
            [pitchText](int x) { pitchText->setText(QString::asprintf("%+d", x)); });
    fine->addWidget(pitchText);
    v->addLayout(fine);
    v->addStretch(1);
    return card;
}

QWidget* GalleryWindow::BuildSound() {
    QVBoxLayout* v = nullptr;
    QFrame* card = Card(tr("音效板 · 录音"), &v);
    auto* playing = new SScrollText;
    playing->setText(tr("正在播放: 掌声欢呼 (现场版) · 来自云音效"));
    playing->setRolltype(1);
    playing->setFixedHeight(20);
    playing->setTextAlign(QStringLiteral("left"));
    v->addWidget(playing);
    auto* posRow = new QHBoxLayout;
    posRow->addWidget(Label(QStringLiteral("00:12"), "caption"));
    // Saved for Tick, which sweeps the 0 to 1000 range once every 50 seconds.
    m_position = new NvSlider;
    m_position->setObjectName(QStringLiteral("slider_play_progress"));
    m_position->setThumbInRail(false);
    m_position->setRange(0, 1000);
    m_position->setFixedHeight(16);
    posRow->addWidget(m_position, 1);
    posRow->addWidget(Label(QStringLiteral("00:47"), "caption"));
    v->addLayout(posRow);
    auto* volRow = new QHBoxLayout;
    volRow->addWidget(Label(tr("音量"), "caption"));
    auto* volume = new NvSlider2;
    volume->setObjectName(QStringLiteral("slider_sound_volume"));
    volume->setRange(0, 100);
    volume->setValue(72);
    volume->setShowPercent(1);
    volume->setFixedHeight(16);
    volRow->addWidget(volume, 1);
    auto* volText = Label(QStringLiteral("72"), "value");
    volText->setFixedWidth(28);
    connect(volume, &QAbstractSlider::valueChanged, volText,
            [volText](int x) { volText->setText(QString::number(x)); });
    volRow->addWidget(volText);
    v->addLayout(volRow);
    auto* buttons = new QHBoxLayout;
    auto* record = Selector<NvCheckButton>(QString(), 0, nullptr, 88, 30);
    record->setObjectName(QStringLiteral("btn_record"));
    record->setText1(tr("录音"));
    record->setText2(tr("停止录音"));
    record->setMultitext(QStringLiteral("1"));
    record->setColortext1(QColor(0xE0, 0xE0, 0xE0));
    record->setColortext2(QColor(0x0b, 0x1d, 0x1e));
    record->setMulticolor(QStringLiteral("1"));
    record->setChecked(true);
    auto* hotkeys = new NvCheckButton;
    hotkeys->setObjectName(QStringLiteral("chk_hotkey_switch"));
    hotkeys->setProperty("kind", QStringLiteral("switch"));
    hotkeys->setText(tr("快捷键"));
    hotkeys->setAutoCheck(1);
    hotkeys->setChecked(true);
    buttons->addWidget(record);
    buttons->addWidget(Label(QStringLiteral("01:26"), "value"));
#ifdef K9_GALLERY_METERS
    auto* levels = new NvVuGroup;
    levels->setObjectName(QStringLiteral("channel_volume"));
    auto* lh = new QVBoxLayout(levels);
    lh->setContentsMargins(10, 0, 0, 0);
    lh->setSpacing(4);
    // All kBars meters are made children of the group before CollectMeters runs. SetLevelSource
    // gets the address of the member m_levels, which lives as long as the window.
    for (int i = 0; i < GalleryLevelSource::kBars; ++i) {
        auto* bar = new NvVumeter(levels);
        bar->SetRange(0, 100);
        bar->setFixedSize(96, 5);
        lh->addWidget(bar);
    }
    levels->CollectMeters();
    levels->SetLevelSource(&m_levels);
    levels->Start();
    buttons->addWidget(levels);
#endif
    buttons->addStretch(1);
    buttons->addWidget(hotkeys);
    v->addLayout(buttons);
    v->addStretch(1);
    return card;
}

QWidget* GalleryWindow::BuildDialogs() {
    QVBoxLayout* v = nullptr;
    QFrame* card = Card(tr("列表名称"), &v);
    // The Qt::Widget flag makes the dialog a child widget laid out inside the card instead of a
    // separate window. The 9 character limit is what ShowTransientDemos exceeds to raise its tip.
    m_inputPreview = new SDlgInput(card);
    m_inputPreview->setWindowFlags(Qt::Widget);
    m_inputPreview->SetMaxLength(9);
    m_inputPreview->SetForbiddenChars(QString::fromUtf8(SDlgInput::kFileNameForbidden));
    m_inputPreview->SetText(tr("我的音效列表"));
    v->addWidget(m_inputPreview);
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(Label(tr("预延迟 (ms)"), "caption"));
    auto* edit = new SEdit2;
    edit->setText(QStringLiteral("40"));
    edit->setFixedWidth(90);
    edit->setCueText(tr("0 - 160"));
    // Each step is added to the current number and the result is clamped to 0 to 160. From "40", a
    // step of +1 gives 41. Text that does not parse counts as 0, so a step of -5 gives 0.
    connect(edit, &SEdit2::EventEditValueChanging, edit, [edit](int step) {
        edit->setText(QString::number(std::clamp(edit->text().toInt() + step, 0, 160)));
    });
    stepRow->addStretch(1);
    stepRow->addWidget(edit);
    v->addLayout(stepRow);
    v->addWidget(Label(tr("↑ ↓ 或滚轮调整数值，回车确认"), "band"));
    v->addStretch(1);
    return card;
}

QWidget* GalleryWindow::BuildHotKey() {
    QVBoxLayout* v = nullptr;
    QFrame* card = Card(tr("快捷键"), &v);
    // The dialog starts with Ctrl+Alt+1 encoded as its combination and, like the list name dialog,
    // is embedded as a plain widget.
    auto* hotkey = new SInputHotKeyDlg(QStringLiteral("LAYOUT:XML_HOTKEYDLG"),
                                       HotKey::Encode(HotKey::kModCtrl | HotKey::kModAlt, '1'),
                                       tr("设置音效快捷键"), card);
    hotkey->setWindowFlags(Qt::Widget);
    v->addWidget(hotkey);
    return card;
}

int GalleryLevelSource::FillLevels(int* levels, int count) {
    // Fills at most kBars entries and returns how many were written. Bar i sits at 0.75 - 0.04·i
    // (bar 3 is at 0.63) plus a wobble of up to ±0.28. The sum is clamped to 0 to 1 and scaled to
    // 0 to 100. m_t is the source's own time, handed over by Tick through Advance.
    const int n = std::min(count, kBars);
    for (int i = 0; i < n; ++i) {
        const double base = 0.75 - 0.04 * i;
        const double wobble = 0.2 * std::sin(m_t * (3.1 + 0.7 * i) + i) + 0.08 * std::sin(m_t * 13 + 2 * i);
        levels[i] = int(100 * std::clamp(base + wobble, 0.0, 1.0));
    }
    return n;
}

void GalleryWindow::Tick() {
    // Voice stays within 0.55 ± 0.45 and is clamped before scaling to the meters' 0 to 90 range.
    // Music stays within 0.44 to 0.80, which is 39 to 72 on the meter.
    m_t += 0.04;
    // Speech-like levels: a slow envelope with faster flutter; accompaniment steadier.
    const double voice = 0.55 + 0.35 * std::sin(m_t * 2.3) * std::sin(m_t * 0.7) + 0.1 * std::sin(m_t * 17);
    const double music = 0.62 + 0.12 * std::sin(m_t * 5.1) + 0.06 * std::sin(m_t * 11.3);
    // The size check lets Tick run even if the meters were never built.
    if (m_meters.size() == 2) {
        m_meters[0]->SetValue(int(90 * std::clamp(voice, 0.0, 1.0)));
        m_meters[1]->SetValue(int(90 * std::clamp(music, 0.0, 1.0)));
    }
    if (m_demoKnob) m_demoKnob->setValue(int(50 + 40 * std::sin(m_t * 0.8)));
    // Advances 20 units per unit of m_t and wraps at 1000; at m_t = 1.0 the position is fmod(275,
    // 1000) = 275.
    if (m_position) m_position->setValue(int(std::fmod(m_t * 20 + 255, 1000)));
    if (m_download) {
        // Climbs 12 percent per unit of m_t from an offset of 62 and wraps back to 0 after 99.
        const int percent = int(std::fmod(m_t * 12 + 62, 100));
        m_download->SetValue(percent);
        m_downloadText->setText(QStringLiteral("%1%").arg(percent));
    }
    m_levels.Advance(m_t);
}

void GalleryWindow::ShowTransientDemos() {
    // The too-long list name: the dialog's own OK path shows its tip above the edit.
    m_inputPreview->Edit()->setText(tr("我的超长音效列表名称"));
    if (auto* ok = m_inputPreview->findChild<QPushButton*>(QStringLiteral("btnOK"))) ok->click();
    // Hovering an EQ band's thumb shows its value tip.
    if (m_eqSliders.size() > 1) {
        NvSlider* s = m_eqSliders[1];
        const QPoint c = s->ThumbRect().center();
        // A synthetic move with no buttons at the thumb's centre, given in local and global
        // coordinates. sendEvent delivers it at once, so the tip is up when the call returns.
        QMouseEvent move(QEvent::MouseMove, QPointF(c), QPointF(s->mapToGlobal(c)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(s, &move);
    }
}

// grab() paints only this widget's tree, while the tips are separate windows. Each visible tip is
// grabbed and drawn at its screen position minus the window's screen origin. Tips that are missing
// or hidden are skipped.
QPixmap GalleryWindow::Render() {
    QPixmap shot = grab();
    QPainter p(&shot);
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const QList<QWidget*> tips = {CTipWnd::Current(), SSimpleToolTip::Instance()};
    for (QWidget* tip : tips) {
        if (!tip || !tip->isVisible()) continue;
        p.drawPixmap(tip->pos() - origin, tip->grab());
    }
    return shot;
}
