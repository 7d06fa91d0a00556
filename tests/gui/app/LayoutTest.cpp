// Every named or numbered control of the main window is where the pages expect it, of the kind
// they expect (the toolkit class names the controls answer to).
#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>
#include <QTranslator>
#include <QWidget>

#include "AppFixture.h"
#include "ui/app/AppTranslator.h"
#include "ui/app/MainApp.h"
#include "ui/app/MainWndLayout.h"
#include "ui/controls/ControlUtil.h"

namespace {

// A control to look up. It is found by object name, or by id when the name is empty. A nonzero id
// is also compared with ControlId even when the control was found by name, as for "btn_close" with
// 2.
struct Entry {
    const char* name;  // "" = found by id
    int id;            // 0 = found by name
    const char* cls;   // toolkit class name or Qt class name
};

// clang-format off
const Entry kTable[] = {
    // caption
    {"txt_app_title", 0, "QLabel"}, {"txt_eff_title", 0, "QLabel"}, {"btn_menu", 0, "QAbstractButton"},
    {"btn_min", 0, "QAbstractButton"}, {"btn_close", 2, "QAbstractButton"},
    // effect tabs and effect lists
    {"", 900, "QTabWidget"}, {"", 901, "QTabWidget"},
    {"trctl_kx_eff_list", 0, "QTreeWidget"}, {"trctl_cloud_effectt", 0, "QTreeWidget"},
    {"ani_fetch_cloud_eff", 0, "QWidget"}, {"wnd_cloud_eff_refresh", 0, "QWidget"},
    {"btn_cloud_retry", 0, "QAbstractButton"}, {"progress_eff_download", 0, "nvprogress"},
    // sound pads
    {"tab_sound", 0, "QTabWidget"}, {"scrollview_sound_common", 0, "QScrollArea"},
    {"scrollview_sound_local", 0, "QScrollArea"}, {"scrollview_sound_download", 0, "QScrollArea"},
    {"container_sound", 0, "QWidget"}, {"txt_sound_play_time", 0, "QLabel"},
    {"progress_sound_play", 0, "nvprogress"}, {"btn_sound_stop", 0, "QAbstractButton"},
    {"btn_volume", 0, "QAbstractButton"}, {"chk_hotkey_switch", 0, "nvcheckbtn"},
    {"txt_sound_volume", 0, "QLabel"}, {"slider_sound_volume", 0, "nvslider"},
    {"ani_fetch_cloud_sound", 0, "QWidget"}, {"btn_cloud_sound_retry", 0, "QAbstractButton"},
    // recorder
    {"container_record", 0, "QWidget"}, {"loading", 0, "QWidget"}, {"txt_play_time", 0, "QLabel"},
    {"slider_play_progress", 0, "nvslider"}, {"btn_record", 0, "QAbstractButton"},
    {"txt_record_time", 0, "QLabel"}, {"btn_record_save", 0, "QAbstractButton"},
    {"btn_record_playback", 0, "QAbstractButton"}, {"channel_volume", 0, "nvprogressex"},
    // mixer
    {"param_content", 0, "QWidget"},
    {"", 7000, "nvcheckbtn"}, {"", 7001, "nvcheckbtn"}, {"", 7002, "nvcheckbtn"},
    {"Oneclick_soundTrack", 7003, "nvcheckbtn"}, {"", 12100, "QAbstractButton"},
    {"", 8000, "nvrotaryknob"}, {"", 8001, "nvrotaryknob"}, {"", 8002, "nvrotaryknob"}, {"", 8009, "nvrotaryknob"},
    {"", 6000, "QLabel"}, {"", 6001, "QLabel"}, {"", 6002, "QLabel"}, {"", 6009, "QLabel"},
    {"", 9000, "nvprogressex1"}, {"", 9001, "nvprogressex1"},
    {"", 7004, "nvcheckbtn"}, {"", 7005, "nvcheckbtn"}, {"", 7006, "nvcheckbtn"}, {"", 7007, "nvcheckbtn"},
    {"", 11000, "QAbstractButton"},
    // equaliser
    {"", 12001, "QAbstractButton"}, {"", 13001, "QAbstractButton"}, {"eq_curve", 0, "nveq"},
    // reverb and voice change
    {"tab_reverb_pitch", 902, "QTabWidget"}, {"reverb_scrollview", 0, "QScrollArea"},
    {"", 12002, "QAbstractButton"}, {"", 13002, "QAbstractButton"},
    {"", 8020, "nvrotaryknob"}, {"", 8022, "nvrotaryknob"}, {"", 8023, "nvrotaryknob"}, {"", 8038, "nvrotaryknob"},
    {"", 6020, "QLabel"}, {"", 6022, "QLabel"}, {"", 6023, "QLabel"}, {"", 6038, "QLabel"},
    {"", 12003, "QAbstractButton"}, {"", 13003, "QAbstractButton"},
    {"", 8016, "nvrotaryknob"}, {"", 8017, "nvrotaryknob"}, {"", 6016, "QLabel"}, {"", 6017, "QLabel"},
    // electronic voice
    {"", 600018, "nvradiobtn"}, {"", 601018, "nvradiobtn"},
    // overlays and the rest
    {"forbid_NoiseReductionLevel_param", 0, "QWidget"}, {"forbid_eq_param", 0, "QWidget"},
    {"forbid_reverb_tab_param", 0, "QWidget"}, {"forbid_pitch_param", 0, "QWidget"},
    {"forbid_eq_reverb_electric_param", 0, "QWidget"}, {"forbid_not_electric_param", 0, "QWidget"},
    {"forbid_reverb_param", 0, "QWidget"}, {"forbid_electric_param", 0, "QWidget"},
    {"forbid_operation", 0, "QWidget"}, {"forbid_device_conn_status", 0, "QWidget"},
    {"txt_dev_status", 0, "QLabel"}, {"record_display_wnd", 0, "QWidget"},
};
// clang-format on

// Numbered families: {first id, count, step, class, texts (optional)}.
struct Family {
    // Ids run first, first + step, and so on, count times. For example, {600019, 12, 1000} covers
    // 600019, 601019 … 600019 + 11 * 1000 = 611019. A non-empty texts list is read by the same
    // index, so it needs count entries.
    int first, count, step;
    const char* cls;
    std::vector<const char*> texts;
};

const Family kFamilies[] = {
    {10000,
     12,
     1,
     "nvradiobtn",
     {"聊天", "K歌", "喊麦", "男变女", "女变男", "电话音", "娃娃音", "电音", "听湿录干", "自定义1", "自定义2",
      "自定义3"}},
    {10012,
     12,
     1,
     "nvradiobtn",
     {"自定义4", "自定义5", "自定义6", "自定义7", "自定义8", "自定义9", "自定义10", "自定义11", "自定义12",
      "自定义13", "自定义14", "自定义15"}},
    {11101,
     10,
     1,
     "nvradiobtn",
     {"明亮", "磁性", "温暖", "大众", "动圈麦", "动圈麦2", "自定义1", "自定义2", "自定义3", "自定义4"}},
    {11201,
     11,
     1,
     "nvradiobtn",
     {"专业歌手", "业余歌手", "现场表演", "说唱表演", "歌手1", "歌手2", "歌手3", "自定义1", "自定义2",
      "自定义3", "自定义4"}},
    {11301,
     8,
     1,
     "nvradiobtn",
     {"娃娃音", "魔兽音", "男变女", "女变男", "自定义1", "自定义2", "自定义3", "自定义4"}},
    {600019, 12, 1000, "nvradiobtn", {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"}},
    {2025, 10, 1, "nvslider", {}},
    {6025, 10, 1, "QLabel", {}},
};

// Passes when Qt's inherits accepts the name or ui::IsClass does, so the table can mix Qt class
// names with the toolkit names.
bool OfClass(const QWidget* w, const char* cls) { return w->inherits(cls) || ui::IsClass(w, cls); }

// Only buttons and labels have text here. Every other widget returns an empty string, so
// NoTextIsClipped skips it and a text comparison against it fails.
QString Text(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    return {};
}

class LayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The same 974×662 size that EverythingFitsInsideTheWindow checks the geometry against.
        m_root.resize(974, 662);
        k9::CMainWndLayout::Build(&m_root);
    }
    QWidget m_root;
};

}  // namespace

TEST_F(LayoutTest, EveryNamedAndNumberedControlIsThere) {
    for (const Entry& e : kTable) {
        const QString name = QString::fromLatin1(e.name);
        // A non-empty name takes priority over the id when looking the control up.
        QWidget* w = !name.isEmpty() ? m_root.findChild<QWidget*>(name) : ui::FindById(&m_root, e.id);
        ASSERT_NE(w, nullptr) << e.name << " " << e.id;
        if (e.id) {
            EXPECT_EQ(ui::ControlId(w), e.id) << e.name;
        }
        EXPECT_TRUE(OfClass(w, e.cls)) << e.name << " " << e.id << " is " << w->metaObject()->className();
    }
}

TEST_F(LayoutTest, NumberedFamiliesCarryTheirIdsAndTexts) {
    for (const Family& f : kFamilies) {
        for (int i = 0; i < f.count; ++i) {
            // For example, the 2025 slider family has step 1, so it covers ids 2025 to 2034.
            const int id = f.first + i * f.step;
            QWidget* w = ui::FindById(&m_root, id);
            ASSERT_NE(w, nullptr) << id;
            EXPECT_TRUE(OfClass(w, f.cls)) << id;
            if (!f.texts.empty()) {
                EXPECT_EQ(Text(w), QString::fromUtf8(f.texts[size_t(i)])) << id;
            }
        }
    }
}

TEST_F(LayoutTest, TabPagesAndInitialStates) {
    auto pages = [this](int id) {
        QStringList titles;
        auto* tabs = qobject_cast<QTabWidget*>(ui::FindById(&m_root, id));
        // A missing tab widget gives an empty list, so the comparison fails instead of
        // dereferencing null.
        for (int i = 0; tabs && i < tabs->count(); ++i) titles << tabs->tabText(i);
        return titles;
    };
    EXPECT_EQ(pages(900), (QStringList{"设备音效", "我的音效"}));
    // The spaces inside the quotes are part of the expected titles.
    EXPECT_EQ(pages(901), (QStringList{" 音效", "云音效"}));
    EXPECT_EQ(pages(902), (QStringList{"混响   ", "变声  "}));
    auto* sound = m_root.findChild<QTabWidget*>(QStringLiteral("tab_sound"));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->tabText(0), QStringLiteral("收藏夹"));
    EXPECT_EQ(sound->tabText(2), QStringLiteral("已下载"));
    EXPECT_EQ(Text(m_root.findChild<QWidget*>(QStringLiteral("txt_eff_title"))),
              QStringLiteral("当前音效:聊天"));
    EXPECT_EQ(Text(m_root.findChild<QWidget*>(QStringLiteral("btn_record_save"))), QStringLiteral("保存"));

    // isVisible is false for every child while its root is hidden. After show, only the controls
    // that were explicitly hidden still report false.
    m_root.show();
    // Hidden at start: the computer accompaniment knob, the scale selector, the busy animations, the
    // retry windows, the download progress and every overlay except the device one.
    for (int id : {8002, 600018, 601018}) EXPECT_FALSE(ui::FindById(&m_root, id)->isVisible()) << id;
    for (const char* name :
         {"ani_fetch_cloud_eff", "wnd_cloud_eff_refresh", "progress_eff_download", "record_display_wnd",
          "forbid_operation", "forbid_eq_param", "btn_cloud_sound_retry"}) {
        EXPECT_FALSE(m_root.findChild<QWidget*>(QString::fromLatin1(name))->isVisible()) << name;
    }
    EXPECT_TRUE(m_root.findChild<QWidget*>(QStringLiteral("forbid_device_conn_status"))->isVisible());
}

TEST_F(LayoutTest, ControlsWithoutBehaviourStartDisabled) {
    // One control from each of several groups, built by the layout alone and never wired to the
    // application.
    for (int id : {10000, 11101, 12001, 13001, 8000, 2025, 7000, 12100}) {
        EXPECT_FALSE(ui::FindById(&m_root, id)->isEnabled()) << id;
    }
    for (const char* name : {"btn_record", "btn_record_save", "btn_sound_stop"}) {
        EXPECT_FALSE(m_root.findChild<QWidget*>(QString::fromLatin1(name))->isEnabled()) << name;
    }
    // The menu button is the contrast case: it must be enabled from the start.
    EXPECT_TRUE(m_root.findChild<QWidget*>(QStringLiteral("btn_menu"))->isEnabled());
}

TEST_F(LayoutTest, EverythingFitsInsideTheWindow) {
    const QRect window(0, 0, 974, 662);
    for (QWidget* w : m_root.findChildren<QWidget*>()) {
        // Tip windows and other top-level widgets are not laid out inside the root, so they are
        // skipped.
        if (!w->parentWidget() || w->isWindow()) continue;
        // Geometry is relative to the parent, so only the root's direct children can be compared
        // with a rectangle at the origin. Deeper controls are not checked here.
        if (w->parentWidget() == &m_root) {
            EXPECT_TRUE(window.contains(w->geometry()))
                << w->objectName().toStdString() << " " << ui::ControlId(w);
        }
    }
}

namespace {

// Widest text a control can show without clipping: a label uses its width, a check or radio
// button keeps room for its indicator (the box and switch kinds draw one on the left).
int TextRoom(QWidget* w) {
    // Starts from the contents width and subtracts room for an indicator. For a QAbstractButton of
    // kind "box" with 100 pixels of contents, the room is 100 − 22 − 4 = 74 pixels.
    int room = w->contentsRect().width();
    const QString kind = w->property("kind").toString();
    if (kind == QLatin1String("box")) room -= 22;
    if (kind == QLatin1String("switch")) room -= 40;
    if (qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLabel*>(w)) room -= 4;
    return room;
}

}  // namespace

class LayoutLanguageTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LayoutLanguageTest, NoTextIsClipped) {
    // The parameter picks the translation. It is removed at the end, so the next language starts
    // from a clean state.
    std::unique_ptr<QTranslator> t = k9::InstallTranslation(QString::fromLatin1(GetParam()));
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(k9::CMainApp::ApplyLook());  // the texts' fonts come from the style sheets
    QWidget root;
    root.setObjectName(QStringLiteral("mainWindow"));
    root.resize(974, 662);
    k9::CMainWndLayout::Build(&root);
    root.ensurePolished();
    for (QWidget* w : root.findChildren<QWidget*>()) {
        // Each widget is polished before it is measured, so fontMetrics reflects the font set by
        // the style sheet.
        w->ensurePolished();
        const QString text = Text(w);
        // The application title is left out of the clipping check, along with widgets that show no
        // text.
        if (text.isEmpty() || w->objectName() == QLatin1String("txt_app_title")) continue;
        // The text is measured as one line at the widget's own font.
        const int need = w->fontMetrics().horizontalAdvance(text);
        EXPECT_LE(need, TextRoom(w)) << GetParam() << ": \"" << text.toStdString() << "\" ("
                                     << w->metaObject()->className() << " " << ui::ControlId(w) << ")";
    }
    QCoreApplication::removeTranslator(t.get());
}

// Runs the clipping check once with the Chinese texts and once with the English texts.
INSTANTIATE_TEST_SUITE_P(BothLanguages, LayoutLanguageTest, ::testing::Values("cn", "en"));
