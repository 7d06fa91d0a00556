/*
 * Builds the main window's whole widget tree from fixed pixel rectangles on the 974-wide root:
 * caption, effect tabs and lists, the parameter area, sound pads, playback strip, recorder and
 * overlays. The window and page code later find these controls by object name, so the names here
 * must match the names they look up. Many controls start hidden, for the page code to show. The
 * overlays are built last and raised so they lie above every earlier control.
 */
#include "ui/app/MainWndLayout.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>

#include "ui/app/BusySpinner.h"
#include "ui/app/ForbidOverlay.h"
#include "ui/app/MainWndLayoutParts.h"
#include "ui/controls/NvProgress.h"
#include "ui/controls/NvProgressEX.h"

namespace k9 {
namespace layout {
namespace {

// ---------------------------------------------------------------------------------------------
// Caption

void BuildCaption(QWidget* root) {
    // The caption spans the full width and is 46 pixels high, the same height CMainDlg uses as its
    // drag strip.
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
    // The buttons step 36 pixels from the right: menu at x 856, minimise at 892, close at 928,
    // each 28 wide, so the close button ends 18 pixels from the edge.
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

// Lays out 12 effect buttons in 3 columns and 4 rows: button i goes to column i % 3, row i / 3,
// with id firstId + i. For example, i = 7 lands at x 94, y 94.
void EffectGrid(QWidget* page, int firstId, const char* const (&names)[12]) {
    constexpr int kW = 76, kH = 34, kGapX = 8, kGapY = 8, kX0 = 10, kY0 = 10;
    for (int i = 0; i < 12; ++i) {
        // The grid spans 254 × 170 pixels, inside the 264 × 218 tab area.
        const QRect r(kX0 + (i % 3) * (kW + kGapX), kY0 + (i / 3) * (kH + kGapY), kW, kH);
        Radio(page, firstId + i, T(names[i]), r, "effect");
    }
}

void BuildEffectArea(QWidget* root) {
    auto* tabs = Tabs(root, QStringLiteral("tab_effect"), 900, QRect(12, 54, 264, 218));
    // The ids run on across the two pages: 10000 to 10011 for the first, 10012 to 10023 for the
    // second.
    EffectGrid(Page(tabs, QT_TRANSLATE_NOOP("mainWindow", "设备音效")), 10000, kDeviceEffects);
    EffectGrid(Page(tabs, QT_TRANSLATE_NOOP("mainWindow", "我的音效")), 10012, kMyEffects);

    auto* lists = Tabs(root, QStringLiteral("tab_effect_list"), 901, QRect(12, 280, 264, 190));
    auto* local = Page(lists, QT_TRANSLATE_NOOP("mainWindow", " 音效"));
    auto* cloud = Page(lists, QT_TRANSLATE_NOOP("mainWindow", "云音效"));
    // Both trees get the same geometry. Their names must match the ones
    // CMainDlg::InitEffectPlugIns looks up.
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
    // The spinner and the failure panel with its retry button sit over the cloud tree and start
    // hidden.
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

    // The download bar lies in the gap between the list tabs and the sound pads, and starts
    // hidden.
    auto* progress =
        Progress(root, QStringLiteral("progress_eff_download"), 0, 0, 100, QRect(20, 466, 248, 4));
    progress->hide();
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
    // Each pad page is a scroll area with horizontal scrolling off and a resizable content widget,
    // so the content follows the view's width.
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
    // The cloud-sound spinner and retry button are children of the root, placed over the pad area,
    // and start hidden.
    auto* spinner = Named(new CBusySpinner(root), QStringLiteral("ani_fetch_cloud_sound"), 0);
    spinner->setGeometry(340, 540, 28, 28);
    spinner->hide();
    auto* retry =
        Button(root, QStringLiteral("btn_cloud_sound_retry"), 0,
               T(QT_TRANSLATE_NOOP("mainWindow", "重新获取云特效")), QRect(296, 544, 116, 22), "link");
    Idle(retry);
    retry->hide();
}

// The playback strip under the sound pads.
void BuildSoundStrip(QWidget* root) {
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
    // This check box is the one CMainDlg::InitEffectPlugIns hands to the hotkey switch.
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
    // The level meter runs from 0 to 100 and starts disabled.
    auto* level = Named(new ui::NvProgressEX(rec), QStringLiteral("channel_volume"), 0);
    level->SetSkinPosBottom(QStringLiteral("meter/skin_record_flash_pos"));
    level->SetSkinPosMid(QStringLiteral("meter/skin_image_flashing_bg"));
    level->SetRange(0, 100);
    level->setGeometry(16, 66, 220, 6);
    level->setEnabled(false);
    // Record and playback are checkable, so each one shows an on or off state.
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
    // Despite its helper, this slider is horizontal; it is the playback position under the
    // recorder.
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
    // The operation overlay covers the whole upper area with a lighter dim than the device overlay
    // and starts hidden.
    auto* op = new CForbidOverlay(QStringLiteral("forbid_operation"), {QRect(12, 54, 950, 418)}, root);
    op->SetDim(60);
    op->hide();
    auto* rec = new CForbidOverlay(QStringLiteral("record_display_wnd"), {QRect(0, 46, 974, 616)}, root);
    rec->hide();
    // Raising in this order stacks the recording overlay on top, then the operation overlay, then
    // the device overlay.
    dev->raise();
    op->raise();
    rec->raise();
}

}  // namespace
}  // namespace layout

void CMainWndLayout::Build(QWidget* root) {
    using namespace layout;
    // The overlays must come last, after every control they cover has been created.
    BuildCaption(root);
    BuildEffectArea(root);
    BuildParamArea(root);
    BuildSoundPads(root);
    BuildSoundStrip(root);
    BuildRecorder(root);
    BuildWholeWindowOverlays(root);
}

}  // namespace k9
