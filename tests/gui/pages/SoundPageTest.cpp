// The sound pads end to end: the main window's layout, the sound pad store in a temporary data
// folder, the simulated card, and (for the SoundPageWithSound tests) the PulseAudio null sink of
// tools/test ("k9_null", heard back through "k9_mic") and a private X display for global hotkeys.
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabWidget>
#include <set>

#include "core/base/ProfileFile.h"
#include "core/base/Settings.h"
#include "core/cloud/CloudService.h"
#include "core/cloud/LibCurlHelper.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/hotkey/HotkeyRegistry.h"
#include "core/hotkey/IGlobalHotkeys.h"
#include "core/sound/BuiltinSounds.h"
#include "core/sound/MasterVolume.h"
#include "core/sound/MoodConfig.h"
#include "core/sound/SoundLoadFlag.h"
#include "gui/pages/PageRig.h"
#include "platform/Mp3Stream.h"
#include "platform/PulseAudioEngine.h"
#include "platform/X11GlobalHotkeys.h"
#include "sim/CloudSimulator.h"
#include "support/PrivateXvfb.h"
#include "support/ToneMp3.h"
#include "ui/app/SDlgInactiveClose.h"
#include "ui/app/SoundVolumePopup.h"
#include "ui/controls/HotKey.h"
#include "ui/controls/NvSlider.h"
#include "ui/controls/SProgress.h"
#include "ui/pages/DlgEditFileName.h"
#include "ui/pages/EventHandlerSound.h"
#include "ui/pages/HotkeySwitch.h"

namespace k9::test {
namespace {

using Page = CEventHandlerSound;

// Turns a UTF-8 literal into a QString for the Chinese texts compared below.
QString U(const char* text) { return QString::fromUtf8(text); }

// Builds on PageRig's window and simulated card, and adds the settings, the sound pad store
// (MoodConfig), the hotkey registry and the sound page object.
class SoundPage : public PageRig {
  protected:
    void SetUp() override {
        PageRig::SetUp();
        // The settings file lives in the same temporary data folder as the store.
        ASSERT_TRUE(m_settings.Load(m_dir.filePath(QStringLiteral("NVK9MAXCFG.db"))));
        SetMasterVolumeReader([](float* s) {
            *s = 1.0f;
            return true;
        });
        // Every test starts with the pads already built from the store file.
        StartPads();
    }
    void TearDown() override {
        // The page goes first, because it holds pointers to the registry and the store; clearing
        // the backend after that leaves no live page using it.
        m_pads.reset();
        m_registry.SetBackend(nullptr);
        SetMasterVolumeReader({});
        PageRig::TearDown();
    }

    QString MoodFile() const { return m_dir.filePath(QString::fromLatin1(MoodConfig::kFileName)); }

    // A new start of the sound pads over the same files (the store read again).
    void StartPads() {
        // The old page is destroyed before m_mood is replaced, since it was given m_mood.get() and
        // would otherwise point at a freed store.
        m_pads.reset();
        m_mood = std::make_unique<MoodConfig>();
        // Store and registry both read the same file again, so anything saved earlier is what the
        // new page sees.
        ASSERT_TRUE(m_mood->Load(MoodFile()));
        m_registry.Load(MoodFile());
        m_pads = std::make_unique<Page>();
        Page::Links links;
        links.workSpace = m_ws;
        links.settings = &m_settings;
        links.mood = m_mood.get();
        links.hotkeys = &m_registry;
        links.protocol = &m_stack->Protocol();
        // Evaluated on each call, so a later unplug is seen; a missing device manager counts as
        // not connected.
        links.isCardConnected = [this] {
            return m_stack->DeviceMgmt() && m_stack->DeviceMgmt()->IsConnected();
        };
        links.engines = PulseAudioEngine::Create;
        links.showVolumePopup = [](QWidget* anchor, int volume) { ShowSoundVolumePopup(anchor, volume); };
        links.dataFolder = m_dir.path();
        // False by default; SoundPageCloud sets it before SetUp so the first start already fetches
        // the cloud list.
        links.fetchCloud = m_fetchCloud;
        // A test can set m_beforePads to adjust the page after construction and before Init.
        if (m_beforePads) m_beforePads(*m_pads);
        m_pads->Init(m_main.get(), std::move(links));
        // Lets queued layout and signal work run before the test looks at the widgets.
        QCoreApplication::processEvents();
    }

    // `n` MP3 files of a short tone in the data folder, added as local entries.
    QStringList AddLocalFiles(int n, double seconds = 0.3) {
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            const QString path = m_dir.filePath(QStringLiteral("local%1.mp3").arg(i));
            EXPECT_TRUE(k9test::WriteFile(path, k9test::ToneMp3(seconds)));
            m_mood->AddLocal(SoundItem::Make(SoundKind::LocalFile, QStringLiteral("local%1").arg(i), path));
            paths << path;
        }
        return paths;
    }

    QScrollArea* View(const char* name) const {
        // Null when the window has no scroll area of that name.
        return m_main->findChild<QScrollArea*>(QString::fromLatin1(name));
    }
    // The pads of a page, ordered by their place in the grid.
    QList<QAbstractButton*> Pads(const char* view) const {
        QList<QAbstractButton*> pads;
        QScrollArea* v = View(view);
        if (!v || !v->widget()) return pads;
        auto* grid = qobject_cast<QGridLayout*>(v->widget()->layout());
        for (int i = 0; grid && i < grid->count(); ++i) {
            QWidget* w = grid->itemAt(i)->widget();
            if (!w) continue;
            auto* b = qobject_cast<QAbstractButton*>(w);
            if (!b) b = w->findChild<QAbstractButton*>();
            if (b) pads << b;
        }
        return pads;
    }
    // Returns the cell as QPoint(column, row), so QPoint(i % 4, i / 4) means four pads to a row in
    // index order; a pad whose parent is not the grid's widget is placed through its container.
    QPoint GridCell(const char* view, QAbstractButton* pad) const {
        auto* grid = qobject_cast<QGridLayout*>(View(view)->widget()->layout());
        QWidget* cell = pad->parentWidget() == View(view)->widget() ? pad : pad->parentWidget();
        int row = 0, column = 0, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(cell), &row, &column, &rs, &cs);
        return {column, row};
    }
    QString Caption(QAbstractButton* favourite) const {
        auto* label = favourite->parentWidget()->findChild<QLabel*>();
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Null when no button with that id is found.
    QAbstractButton* PadById(int id) const { return qobject_cast<QAbstractButton*>(Find(id)); }
    // Flattens the menu for id into a list of texts, one submenu level deep, with submenu entries
    // prefixed "▸"; empty when CreateMenu returns no menu.
    QStringList MenuCommands(int id) {
        QStringList texts;
        std::unique_ptr<QMenu> menu = m_pads->CreateMenu(id);
        if (!menu) return texts;
        for (QAction* a : menu->actions()) {
            texts << a->text();
            if (a->menu()) {
                for (QAction* sub : a->menu()->actions()) texts << QStringLiteral("▸") + sub->text();
            }
        }
        return texts;
    }
    // The time text and progress of the playback strip.
    QString TimeText() const { return qobject_cast<QLabel*>(Named("txt_sound_play_time"))->text(); }
    ui::SProgress* Progress() const { return qobject_cast<ui::SProgress*>(Named("progress_sound_play")); }

    CSettings m_settings;
    std::unique_ptr<MoodConfig> m_mood;
    CHotkeyRegistry m_registry;
    std::unique_ptr<Page> m_pads;
    std::function<void(Page&)> m_beforePads;
    bool m_fetchCloud = false;
};

TEST_F(SoundPage, FirstStartMakesTheBuiltinClipsFavouritesOnTheKeypad) {
    const QList<QAbstractButton*> pads = Pads("scrollview_sound_common");
    // kBuiltinSoundCount is 18 here, as the favourite counts in later tests show.
    ASSERT_EQ(pads.size(), kBuiltinSoundCount);
    for (int i = 0; i < kBuiltinSoundCount; ++i) {
        SCOPED_TRACE(i);
        // Favourite ids start at 14000, in built-in order.
        EXPECT_EQ(pads[i]->property("id").toInt(), 14000 + i);
        EXPECT_EQ(pads[i]->text(), QString::fromUtf8(kBuiltinSounds[i].name));
        EXPECT_EQ(pads[i]->property("class").toString(), QStringLiteral("cls_sound_btn_hotkey"));
        // Only the first eight built-ins get a hotkey, shown as their caption; the rest have an
        // empty caption.
        EXPECT_EQ(Caption(pads[i]), i < 8 ? ui::HotKey::Text(0, uint16_t(0x61 + i)) : QString());
        EXPECT_EQ(GridCell("scrollview_sound_common", pads[i]), QPoint(i % 4, i / 4));
    }
    EXPECT_EQ(Caption(pads[0]), QStringLiteral("Num 1"));
    // 18 pads at four a row need 5 rows, since 18 / 4 rounds up to 5.
    EXPECT_EQ(View("scrollview_sound_common")->property("rowCount").toString(), QStringLiteral("5"));

    // The file holds them, and a new start shows the same without seeding again.
    MoodConfig reread;
    ASSERT_TRUE(reread.Load(MoodFile()));
    ASSERT_EQ(reread.Favourites().size(), size_t(kBuiltinSoundCount));
    for (int i = 0; i < kBuiltinSoundCount; ++i) {
        EXPECT_EQ(reread.Favourites()[size_t(i)].Path(), QString::fromLatin1(kBuiltinSounds[i].resource));
        EXPECT_EQ(reread.Favourites()[size_t(i)].hotkey, i < 8 ? uint32_t(0x61 + i) : 0u);
    }
    EXPECT_EQ(m_registry.FavouriteHotkeys().size(), size_t(kBuiltinSoundCount));
    // A second start over the same file still finds 18 favourites, so seeding happens only once.
    StartPads();
    EXPECT_EQ(m_mood->Favourites().size(), size_t(kBuiltinSoundCount));
    EXPECT_EQ(Pads("scrollview_sound_common").size(), kBuiltinSoundCount);
}

TEST_F(SoundPage, LocalPageHoldsBuiltinsThenFilesThenThePlusFourARow) {
    struct Case {
        int files;
        int pads;
        const char* rows;
    } cases[] = {{0, 19, "5"}, {3, 22, "6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        // The first case adds no files, so the second case's three files are the only ones.
        AddLocalFiles(c.files);
        StartPads();
        const QList<QAbstractButton*> pads = Pads("scrollview_sound_local");
        ASSERT_EQ(pads.size(), c.pads);
        for (int i = 0; i < c.pads - 1; ++i) {
            EXPECT_EQ(pads[i]->property("id").toInt(), 15000 + i);
            EXPECT_EQ(GridCell("scrollview_sound_local", pads[i]), QPoint(i % 4, i / 4));
        }
        // "+" is always the last pad, placed in the next free cell after the entries.
        EXPECT_EQ(pads.last()->property("id").toInt(), Page::kAddButton);
        EXPECT_EQ(pads.last()->text(), QStringLiteral("+"));
        EXPECT_EQ(pads.last()->toolTip(), U("添加本地mp3文件"));
        EXPECT_EQ(GridCell("scrollview_sound_local", pads.last()),
                  QPoint((c.pads - 1) % 4, (c.pads - 1) / 4));
        EXPECT_EQ(View("scrollview_sound_local")->property("rowCount").toString(),
                  QString::fromLatin1(c.rows));
    }
    // Files come right after the 18 built-ins: local0 gets 15000 + 18 = 15018.
    EXPECT_EQ(PadById(15018)->text(), QStringLiteral("local0"));
    EXPECT_EQ(PadById(15020)->text(), QStringLiteral("local2"));
    // The downloaded page has neither pads nor "+".
    EXPECT_TRUE(Pads("scrollview_sound_download").isEmpty());
    EXPECT_EQ(View("scrollview_sound_download")->property("rowCount").toString(), QStringLiteral("0"));
}

TEST_F(SoundPage, OnlyNamesOverSixCharactersHaveATip) {
    // Six characters get no tooltip and seven do, for the local pad and its favourite copy alike;
    // a short built-in name has none.
    AddLocalFiles(2);
    m_mood->RenameLocal(0, U("一二三四五六"));
    m_mood->RenameLocal(1, U("一二三四五六七"));
    // The 19th favourite gets id 14000 + 18 = 14018.
    m_mood->AddFavourite(m_mood->LocalList()[1]);
    StartPads();
    EXPECT_EQ(PadById(15018)->toolTip(), QString());
    EXPECT_EQ(PadById(15019)->toolTip(), U("一二三四五六七"));
    EXPECT_EQ(PadById(14018)->toolTip(), U("一二三四五六七"));
    EXPECT_EQ(PadById(14000)->toolTip(), QString());
}

TEST_F(SoundPage, EachRangeHasItsMenu) {
    AddLocalFiles(1);
    // Clearing favourite 0's hotkey makes its menu offer setting one, while favourite 1 keeps its
    // hotkey and offers delete and edit.
    m_mood->SetFavouriteHotkey(0, 0);
    StartPads();
    // Every menu starts with the load command and its three slot entries.
    const QStringList load = {U("载入设备"), U("▸自定义1"), U("▸自定义2"), U("▸自定义3")};
    struct Case {
        int id;
        QStringList extra;  // after "载入设备"; empty list with `none` = no menu
        bool none;
    } cases[] = {
        {14000, {U("取消收藏"), U("设置热键")}, false},
        {14001, {U("取消收藏"), U("删除热键"), U("编辑热键")}, false},
        {15001, {U("添加到收藏夹")}, false},
        {15018, {U("添加到收藏夹"), U("删除特效"), U("重命名")}, false},
        {17000, {U("添加到收藏夹")}, false},
        {18005, {U("添加到收藏夹")}, false},
        {14999, {}, true},
        {15999, {}, true},
        {17999, {}, true},
        {13999, {}, true},
        {28000, {}, true},
    };
    // Ids past the end of a range, or outside all ranges, give no menu.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QStringList got = MenuCommands(c.id);
        EXPECT_EQ(got, c.none ? QStringList() : load + c.extra);
        // LastMenuRequest records every request, even one that makes no menu.
        EXPECT_EQ(m_pads->LastMenuRequest(), c.id);
        // MenuTarget keeps any id from 14000 to 27999, even one that made no menu, and 0
        // otherwise.
        EXPECT_EQ(m_pads->MenuTarget(), c.id >= 14000 && c.id <= 27999 ? c.id : 0);
    }
}

TEST_F(SoundPage, AddingToFavouritesRefusesWhatIsAlreadyThere) {
    AddLocalFiles(1);
    StartPads();
    // The built-in at 15001 is already a favourite, so the add is refused and the count stays at
    // 18.
    m_pads->CreateMenu(15001);  // "鄙视", a favourite since the first start
    m_pads->OnCommand(Page::kCmdAddFavourite);
    EXPECT_EQ(TipText(), U("收藏夹中已经存在“鄙视”"));
    EXPECT_EQ(m_mood->Favourites().size(), 18u);

    // local0 at 15018 is not a favourite yet; it becomes favourite 14018 with no hotkey, so its
    // caption is empty.
    m_pads->CreateMenu(15018);
    m_pads->OnCommand(Page::kCmdAddFavourite);
    EXPECT_EQ(TipText(), U("成功添加到收藏夹！"));
    ASSERT_EQ(m_mood->Favourites().size(), 19u);
    // The pads are rebuilt only once queued events run.
    QCoreApplication::processEvents();
    ASSERT_NE(PadById(14018), nullptr);
    EXPECT_EQ(PadById(14018)->text(), QStringLiteral("local0"));
    EXPECT_EQ(Caption(PadById(14018)), QString());

    m_pads->CreateMenu(14018);
    m_pads->OnCommand(Page::kCmdRemoveFavourite);
    EXPECT_EQ(m_mood->Favourites().size(), 18u);
    QCoreApplication::processEvents();
    EXPECT_EQ(PadById(14018), nullptr);
}

TEST_F(SoundPage, AHotkeyTakenByAnEffectOrAFavouriteIsRefused) {
    constexpr uint32_t kCtrlAltV = 0x30056;
    // Registers an effect's hotkey, so a favourite asking for the same key must be refused.
    m_registry.SetEffectHotkey(10005, kCtrlAltV);
    uint32_t answer = 0;
    uint32_t offered = 0xFFFFFFFF;
    // Replaces the hotkey dialog: it records the hotkey it was opened on and answers with
    // `answer`.
    m_pads->SetHotkeyDialog([&](QWidget*, uint32_t current, uint32_t* value) {
        offered = current;
        *value = answer;
        return true;
    });
    struct Case {
        int id;
        uint32_t value;
        bool refused;
        uint32_t after;
    } cases[] = {
        {14010, kCtrlAltV, true, 0},       // an effect has it
        {14010, 0x62, true, 0},            // favourite 1 has keypad 2
        {14010, 0x40046, false, 0x40046},  // Shift+F: free
        {14001, 0, false, 0},              // cleared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Drops a tip left by the previous case, so TipText reflects only this one.
        if (ui::CTipWnd* tip = ui::CTipWnd::Current()) delete tip;
        answer = c.value;
        m_pads->CreateMenu(c.id);
        // Edit is used when the favourite already has a hotkey and set when it has none, matching
        // the menu rules.
        m_pads->OnCommand(m_mood->FavouriteHotkey(c.id - 14000) ? Page::kCmdEditHotkey : Page::kCmdSetHotkey);
        EXPECT_EQ(TipText(), c.refused ? U("此热键已经被占用！") : QString());
        EXPECT_EQ(m_mood->FavouriteHotkey(c.id - 14000), c.after);
        // The registry's list of favourite hotkeys is indexed like the favourites, so id 14010 is
        // entry 10.
        EXPECT_EQ(m_registry.FavouriteHotkeys()[size_t(c.id - 14000)], c.after);
        QCoreApplication::processEvents();
        EXPECT_EQ(Caption(PadById(c.id)),
                  c.after ? ui::HotKey::Text(ui::HotKey::Modifiers(c.after), ui::HotKey::VirtualKey(c.after))
                          : QString());
    }
    EXPECT_EQ(offered, 0x62u);  // the dialog opened on the favourite's own hotkey
    MoodConfig reread;
    // The accepted and cleared hotkeys are already saved in the store file.
    ASSERT_TRUE(reread.Load(MoodFile()));
    EXPECT_EQ(reread.FavouriteHotkey(10), 0x40046u);
    EXPECT_EQ(reread.FavouriteHotkey(1), 0u);

    m_pads->CreateMenu(14000);
    m_pads->OnCommand(Page::kCmdDeleteHotkey);
    EXPECT_EQ(m_mood->FavouriteHotkey(0), 0u);
    // Deleting favourite 0's hotkey also frees that key in the registry.
    EXPECT_FALSE(m_registry.IsHotkeyInUse(0x61));
}

TEST_F(SoundPage, DeletingALocalEntryThatIsAFavouriteRemovesBothButNotTheFile) {
    const QStringList files = AddLocalFiles(2);
    // local1 becomes the 19th favourite, id 14018.
    m_mood->AddFavourite(m_mood->LocalList()[1]);
    StartPads();
    ASSERT_NE(PadById(14018), nullptr);
    m_pads->CreateMenu(15019);
    // Deleting local entry 15019 also removes its favourite, but leaves the MP3 on disk.
    m_pads->OnCommand(Page::kCmdDeleteLocal);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_mood->LocalList().size(), 1u);
    EXPECT_EQ(m_mood->LocalList()[0].Name(), QStringLiteral("local0"));
    EXPECT_EQ(m_mood->Favourites().size(), 18u);
    EXPECT_EQ(PadById(14018), nullptr);
    EXPECT_EQ(PadById(15018)->text(), QStringLiteral("local0"));
    EXPECT_EQ(PadById(15019), nullptr);
    // 18 built-ins, one remaining file and "+" make 20 pads.
    EXPECT_EQ(Pads("scrollview_sound_local").size(), 18 + 1 + 1);
    EXPECT_TRUE(QFileInfo::exists(files[1]));
    MoodConfig reread;
    ASSERT_TRUE(reread.Load(MoodFile()));
    EXPECT_EQ(reread.LocalList().size(), 1u);
    EXPECT_EQ(reread.Favourites().size(), 18u);
}

TEST_F(SoundPage, RenamingKeepsSevenCharactersAndLeavesFavouriteCopies) {
    AddLocalFiles(1);
    m_mood->AddFavourite(m_mood->LocalList()[0]);
    StartPads();
    QString proposed;
    // Replaces the name dialog: it records the proposed name and answers with nine characters.
    m_pads->SetNameDialog([&](QWidget*, const QString& p, QString* name) {
        proposed = p;
        *name = U("一二三四五六七八九");
        return true;
    });
    m_pads->CreateMenu(15018);
    m_pads->OnCommand(Page::kCmdRename);
    QCoreApplication::processEvents();
    EXPECT_EQ(proposed, QStringLiteral("local0"));
    // The new name is cut to seven characters; the favourite made earlier is a copy, so it keeps
    // "local0".
    EXPECT_EQ(m_mood->LocalList()[0].Name(), U("一二三四五六七"));
    EXPECT_EQ(PadById(15018)->text(), U("一二三四五六七"));
    EXPECT_EQ(PadById(14018)->text(), QStringLiteral("local0"));
}

TEST_F(SoundPage, TheNameDialogCutsAtTheDashAndRefusesAnEmptyName) {
    struct Case {
        const char* proposed;
        const char* shown;
    } cases[] = {
        {"artist-song", "artist"}, {"-x", "-x"}, {"a-b-c", "a"}, {"一二三四五六七八", "一二三四五六七"}};
    for (const Case& c : cases) {
        CDlgEditFileName dlg(U(c.proposed));
        EXPECT_EQ(dlg.Edit()->text(), U(c.shown)) << c.proposed;
        EXPECT_EQ(dlg.Edit()->objectName(), QStringLiteral("edit_name"));
    }
    CDlgEditFileName dlg(QStringLiteral("x"));
    EXPECT_EQ(dlg.TitleLabel()->text(), U("设置特效名称"));
    // A name of only spaces is refused with a message and the dialog stays open; an accepted name
    // has its outer spaces trimmed.
    dlg.Edit()->setText(QStringLiteral("   "));
    dlg.show();
    dlg.OkButton()->click();
    EXPECT_EQ(m_messages, QStringList{U("特效名称不能为空！")});
    EXPECT_TRUE(dlg.isVisible());
    dlg.Edit()->setText(QStringLiteral("  abc  "));
    dlg.OkButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Name(), QStringLiteral("abc"));
}

TEST_F(SoundPage, ThePlusPadAddsAFileUnderTheNameGiven) {
    const QString path = m_dir.filePath(QStringLiteral("artist-song.mp3"));
    ASSERT_TRUE(k9test::WriteFile(path, k9test::ToneMp3(0.2)));
    // The file chooser returns this path without showing anything.
    m_pads->SetFileChooser([&](QWidget*) { return path; });
    // The real name dialog, answered as a user would.
    WhenModal<CDlgEditFileName>([](CDlgEditFileName* d) {
        EXPECT_EQ(d->Edit()->text(), QStringLiteral("artist"));
        d->OkButton()->click();
    });
    PadById(Page::kAddButton)->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(m_mood->LocalList().size(), 1u);
    EXPECT_EQ(m_mood->LocalList()[0].Name(), QStringLiteral("artist"));
    EXPECT_EQ(m_mood->LocalList()[0].Path(), path);
    EXPECT_EQ(m_mood->LocalList()[0].kind, SoundKind::LocalFile);
    EXPECT_EQ(PadById(15018)->text(), QStringLiteral("artist"));
    // Exactly one entry was added, so 15019 does not exist.
    EXPECT_EQ(PadById(15019), nullptr);
}

TEST_F(SoundPage, LoadingIntoSlotTwoRunsTheDialogToTheEnd) {
    m_pads->CreateMenu(15001);  // "鄙视", a built-in clip
    // kCmdSlot1 + 1 picks slot 2; the load runs to its end inside OnCommand, so the slot can be
    // checked right after.
    m_pads->OnCommand(Page::kCmdSlot1 + 1);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('|')));
    const CardSimulator::SoundSlot slot = m_sim->GetSoundSlot(2);
    EXPECT_GT(slot.blocksAnnounced, 100);
    EXPECT_EQ(slot.blocksReceived, slot.blocksAnnounced);
    // Slot 1 received nothing.
    EXPECT_EQ(m_sim->GetSoundSlot(1).blocksReceived, 0);
    EXPECT_FALSE(IsLoadingSounds());

    // Without a card there is nothing to load into.
    m_sim->UnplugNow();
    // Waits until the page's workspace reports the card gone before trying again.
    ASSERT_TRUE(WaitFor([&] { return !m_ws->IsReady(); }, 5000));
    // 15018 - 1 = 15017, the last built-in.
    m_pads->CreateMenu(15018 - 1);
    m_pads->OnCommand(Page::kCmdSlot1);
    EXPECT_EQ(m_messages, QStringList{U("未连接设备！")});
}

TEST_F(SoundPage, TheRememberedTabAndTheCloudPages) {
    auto* tabs = m_main->findChild<QTabWidget*>(QStringLiteral("tab_sound"));
    tabs->setCurrentIndex(2);
    // Changing the tab saves its index under tabSound at once.
    EXPECT_EQ(m_settings.Profile().GetInt(QStringLiteral("nCurSelTabIndex"), QStringLiteral("tabSound"), 0),
              2);
    tabs->setCurrentIndex(0);
    StartPads();
    EXPECT_EQ(tabs->currentIndex(), 0);
    // A stored index is chosen at the next start.
    ASSERT_TRUE(
        m_settings.Profile().WriteInt(QStringLiteral("nCurSelTabIndex"), QStringLiteral("tabSound"), 1));
    StartPads();
    EXPECT_EQ(tabs->currentIndex(), 1);

    // Nine categories arrive; seven pages are made and the remembered cloud page is chosen.
    ASSERT_TRUE(
        m_settings.Profile().WriteInt(QStringLiteral("nCurSelTabIndex"), QStringLiteral("tabSound"), 5));
    // Index 5 is not a tab yet with only the three fixed tabs, so the tab stays at 1.
    StartPads();
    EXPECT_EQ(tabs->currentIndex(), 1);
    for (int k = 0; k < 9; ++k) {
        ASSERT_EQ(m_mood->AddCloudCategory(QStringLiteral("cat%1").arg(k)), k);
        for (int i = 0; i < 5; ++i) {
            SoundItem item = SoundItem::Make(SoundKind::Cloud, QStringLiteral("c%1_%2").arg(k).arg(i),
                                             QStringLiteral("http://127.0.0.1/x.mp3"));
            item.cloudId = 100 * k + i;
            m_mood->AppendCloudItem(k, item);
        }
    }
    m_pads->OnCloudListFinished(true);
    // Only seven of the nine categories become pages: 3 fixed + 7 = 10 tabs, cat0 at index 3 and
    // cat6 at index 9; the stored index 5 is chosen now that it exists.
    ASSERT_EQ(tabs->count(), 10);
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("cat0"));
    EXPECT_EQ(tabs->tabText(9), QStringLiteral("cat6"));
    EXPECT_EQ(tabs->currentIndex(), 5);
    auto* view = m_main->findChild<QScrollArea*>(QStringLiteral("scrollview_sound_cloud_2"));
    ASSERT_NE(view, nullptr);
    // Five items at four a row need 2 rows.
    EXPECT_EQ(view->property("rowCount").toString(), QStringLiteral("2"));
    // Cloud pad ids are 18000 + 1000 × category + item, so category 2, item 4 is 20004.
    ASSERT_NE(PadById(20004), nullptr);
    EXPECT_EQ(PadById(20004)->text(), QStringLiteral("c2_4"));
    EXPECT_EQ(MenuCommands(20004).last(), U("添加到收藏夹"));
    // Built again (a new list), the pages are replaced, not added.
    m_pads->OnCloudListFinished(true);
    QCoreApplication::processEvents();
    // A second build replaces the pages, so there are still ten tabs.
    EXPECT_EQ(tabs->count(), 10);
    // A failed list offers the retry link.
    m_pads->OnCloudListFinished(false);
    EXPECT_TRUE(Shown("btn_cloud_sound_retry"));
}

TEST_F(SoundPage, VolumePopupSetsTheVolumeAndStoresIt) {
    auto* button = qobject_cast<QAbstractButton*>(Named("btn_volume"));
    ASSERT_TRUE(button->isEnabled());
    button->click();
    SDlgInactiveClose* popup = nullptr;
    // The popup is a separate top-level window, found by its name among the visible ones.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("dlg_sound_volume") && w->isVisible())
            popup = qobject_cast<SDlgInactiveClose*>(w);
    }
    ASSERT_NE(popup, nullptr);
    auto* text = popup->findChild<QLabel*>(QStringLiteral("txt_sound_volume"));
    auto* slider = popup->findChild<ui::NvSlider*>(QStringLiteral("slider_sound_volume"));
    ASSERT_TRUE(text && slider);
    EXPECT_EQ(text->text(), QStringLiteral("50"));  // a new store's volume
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(slider->maximum(), 100);
    const QPoint top = button->mapToGlobal(QPoint(button->width() / 2, 0));
    // The popup's bottom edge sits half a button height above the button's top centre.
    EXPECT_EQ(popup->geometry().bottom() + 1, top.y() - button->height() / 2);
    // QRect::center rounds down, so for an even width the centre lies one pixel left of the
    // button's centre.
    EXPECT_EQ(popup->geometry().center().x(), top.x() - (popup->width() % 2 == 0 ? 1 : 0));

    // A slider move updates the label, the store and the store file at once.
    slider->setValue(70);
    EXPECT_EQ(text->text(), QStringLiteral("70"));
    EXPECT_EQ(m_mood->Volume(), 70);
    EXPECT_EQ(ProfileFile(MoodFile()).GetInt(QStringLiteral("Config"), QStringLiteral("Volume"), 0), 70);
    popup->close();
}

// Registers everything it is given, as a desktop with free keys would.
class FakeGlobalHotkeys : public IGlobalHotkeys {
  public:
    bool IsAvailable() const override { return true; }
    QString Reason() const override { return {}; }
    // Each id is recorded and every registration succeeds; the key itself is ignored.
    bool Register(int id, uint32_t) override {
        ids.insert(id);
        return true;
    }
    void Unregister(int id) override { ids.erase(id); }
    void SetActivatedHandler(ActivatedHandler) override {}
    // The ids currently registered.
    std::set<int> ids;
};

TEST_F(SoundPage, TheHotkeySwitchIsKeptByTheStoreToo) {
    FakeGlobalHotkeys desktop;
    // The page is rebuilt only after the fake backend is set, so it registers through it.
    m_pads.reset();
    m_registry.SetBackend(&desktop);
    auto* button = qobject_cast<QAbstractButton*>(Named("chk_hotkey_switch"));
    // The switch ties the window's checkbox to the registry.
    CHotkeySwitch hotkeySwitch(button, m_registry);
    StartPads();
    // The switch starts off, so nothing is registered.
    EXPECT_FALSE(button->isChecked());
    EXPECT_TRUE(desktop.ids.empty());

    button->click();
    EXPECT_TRUE(m_registry.HotkeysEnabled());
    EXPECT_TRUE(m_mood->HotkeysEnabled());
    // Turning it on registers the eight favourites that have hotkeys, ids 14000 to 14007.
    EXPECT_EQ(desktop.ids, (std::set<int>{14000, 14001, 14002, 14003, 14004, 14005, 14006, 14007}));
    // A later save of the store keeps the switch as it is now.
    AddLocalFiles(1);
    // AddLocalFiles saves the store, and that save keeps EnableHotKey at 1.
    EXPECT_EQ(ProfileFile(MoodFile()).GetInt(QStringLiteral("Config"), QStringLiteral("EnableHotKey"), 0), 1);
    // Removing favourite 0 moves the others' keys down one id.
    m_pads->CreateMenu(14000);
    m_pads->OnCommand(Page::kCmdRemoveFavourite);
    EXPECT_EQ(desktop.ids, (std::set<int>{14000, 14001, 14002, 14003, 14004, 14005, 14006}));

    button->click();
    EXPECT_FALSE(m_mood->HotkeysEnabled());
    // Turning it off unregisters every id.
    EXPECT_TRUE(desktop.ids.empty());
    // The page goes before the backend is detached, as in TearDown.
    m_pads.reset();
    m_registry.SetBackend(nullptr);
}

// --- with sound and a display ----------------------------------------------------------------

class SoundPageWithSound : public SoundPage {
  protected:
    void SetUp() override {
        // Fails rather than skips, so a run without the sound server is not reported as passing.
        if (!k9test::SoundServerRunning()) GTEST_FAIL() << "no sound server: run through tools/test";
        SoundPage::SetUp();
    }
    // Plays pad `id` while recording what reaches the null sink; returns the loudest sample heard
    // and the time texts the strip showed, in order.
    int PlayAndListen(int id, QStringList* times) {
        AudioSession ear(PulseAudioEngine::Create);
        const QString heard = m_dir.filePath(QStringLiteral("heard.mp3"));
        EXPECT_TRUE(ear.OpenCapture(QStringLiteral("k9_mic"), heard));
        EXPECT_TRUE(ear.Capture()->Start());
        PadById(id)->click();
        EXPECT_EQ(m_pads->PlayingId(), id);
        EXPECT_TRUE(m_pads->Session().IsPlayerRunning()) << TipText().toStdString();
        EXPECT_TRUE(WaitFor(
            [&] {
                if (times->isEmpty() || times->last() != TimeText()) *times << TimeText();
                return !m_pads->Session().IsPlayerRunning() && Progress()->Value() == 0 &&
                       TimeText() == QStringLiteral("00:00:00") && times->size() > 1;
            },
            15000));
        // A predicate that is never true turns WaitFor into a 300 ms wait that keeps events
        // running, so the end of the sound is still captured.
        WaitFor([] { return false; }, 300);
        ear.ReleaseCapture();
        QFile file(heard);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        Mp3Stream mp3;
        QString error;
        EXPECT_TRUE(mp3.Load(file.readAll(), error)) << error.toStdString();
        std::vector<int16_t> pcm;
        int peak = 0;
        while (mp3.DecodeNext(pcm)) {
            // The sample is widened to int first, because std::abs of -32768 does not fit in
            // int16_t.
            for (int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
            pcm.clear();
        }
        return peak;
    }
};

TEST_F(SoundPageWithSound, ABuiltinClipReachesTheSinkAndTheStripRunsToZero) {
    QStringList times;
    // 15003 is a built-in, so playing it needs no file from the test.
    const int peak = PlayAndListen(15003, &times);  // "掌声", about 2.2 s
    EXPECT_GT(peak, 3000);
    ASSERT_GE(times.size(), 3);
    EXPECT_TRUE(times.contains(QStringLiteral("00:00:01"))) << qPrintable(times.join(QLatin1Char(' ')));
    EXPECT_EQ(times.at(times.size() - 2), QStringLiteral("00:00:02"));  // the whole length, one tick
    EXPECT_EQ(times.last(), QStringLiteral("00:00:00"));
    EXPECT_EQ(m_pads->PlayingItem().Path(), QStringLiteral("DJ_ZS"));

    // A clip under a second ends showing "00:00:01" for one tick.
    times.clear();
    PlayAndListen(15006, &times);  // "打耳光"
    // For a clip shorter than a second, the last tick before zero shows 00:00:01.
    EXPECT_EQ(times.at(times.size() - 2), QStringLiteral("00:00:01"))
        << qPrintable(times.join(QLatin1Char(' ')));
    EXPECT_EQ(times.last(), QStringLiteral("00:00:00"));
}

TEST_F(SoundPageWithSound, AFavouriteHotkeyPlaysOnlyWithTheCardAndTheSwitchOn) {
    // Skipped without xdotool or a private Xvfb, since the key press has to come from a real X
    // display.
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "no xdotool";
    k9test::PrivateXvfb x;
    if (!x.Available()) GTEST_SKIP() << "no Xvfb";
    m_pads.reset();
    // Uses the real X11 backend, so the page is rebuilt after it is set.
    auto backend = k9platform::CX11GlobalHotkeys::Create();
    ASSERT_NE(backend, nullptr);
    m_registry.SetBackend(backend.get());
    ASSERT_TRUE(m_registry.SetHotkeysEnabled(true));
    StartPads();
    ASSERT_TRUE(m_registry.IsRegistered(14000)) << "keypad 1 for the first favourite";
    // KP_1 is the key of the first favourite, id 14000.
    auto press = [&] { return x.XdoTool({QStringLiteral("key"), QStringLiteral("KP_1")}); };

    ASSERT_TRUE(press());
    ASSERT_TRUE(WaitFor([&] { return m_pads->PlayingId() == 14000; }, 5000));
    EXPECT_EQ(m_pads->PlayingItem().Path(), QStringLiteral("DJ_FCWR"));
    EXPECT_TRUE(m_pads->Session().IsPlayerRunning());
    m_pads->StopPlayback();

    // The card goes away: the key does nothing.
    m_sim->UnplugNow();
    ASSERT_TRUE(WaitFor([&] { return !m_stack->DeviceMgmt()->IsConnected(); }, 5000));
    // Playing 15001 last means a hotkey play would be visible as a change of PlayingId.
    m_pads->PlayItem(15001);  // something else played last
    m_pads->StopPlayback();
    ASSERT_TRUE(press());
    // A fixed 800 ms wait gives the ignored key time to act if it were going to.
    WaitFor([] { return false; }, 800);
    EXPECT_EQ(m_pads->PlayingId(), 15001);

    // Back with the card but the switch off: nothing is registered, nothing plays.
    m_sim->Replug();
    ASSERT_TRUE(WaitFor([&] { return m_stack->DeviceMgmt()->IsConnected(); }, 5000));
    // Switching off unregisters the key even with the card back.
    ASSERT_TRUE(m_registry.SetHotkeysEnabled(false));
    EXPECT_FALSE(m_registry.IsRegistered(14000));
    ASSERT_TRUE(press());
    WaitFor([] { return false; }, 800);
    EXPECT_EQ(m_pads->PlayingId(), 15001);

    // Switched on again, the key plays once more.
    ASSERT_TRUE(m_registry.SetHotkeysEnabled(true));
    ASSERT_TRUE(press());
    ASSERT_TRUE(WaitFor([&] { return m_pads->PlayingId() == 14000; }, 5000));
    // The page goes before the backend is detached.
    m_pads.reset();
    m_registry.SetBackend(nullptr);
}

// --- cloud sounds -----------------------------------------------------------------------------

class SoundPageCloud : public SoundPage {
  protected:
    void SetUp() override {
        // Starts the local cloud simulator and points the service base URL at it before the first
        // start, so the page fetches from it.
        CLibCurlHelper::GlobalInit();
        ASSERT_TRUE(m_cloudSim.Start());
        m_oldBaseUrl = cloud::BaseUrl();
        cloud::SetBaseUrl(m_cloudSim.BaseUrl());
        m_fetchCloud = true;
        SoundPage::SetUp();
    }
    void TearDown() override {
        SoundPage::TearDown();
        // The base URL is restored only after the page is gone.
        cloud::SetBaseUrl(m_oldBaseUrl);
    }
    QTabWidget* Tabs() const { return m_main->findChild<QTabWidget*>(QStringLiteral("tab_sound")); }
    int CategoryCount() const { return int(m_cloudSim.Categories().size()); }
    // Done once no fetch is running and there are three fixed tabs plus one per simulated
    // category.
    bool WaitForCloudPages() {
        return WaitFor([&] { return !m_pads->CloudListRunning() && Tabs()->count() == 3 + CategoryCount(); },
                       15000);
    }

    CloudSimulator m_cloudSim;
    QString m_oldBaseUrl;
};

TEST_F(SoundPageCloud, TheCloudListBecomesTabPagesAndAFailureOffersRetry) {
    ASSERT_TRUE(WaitForCloudPages());
    EXPECT_FALSE(Shown("ani_fetch_cloud_sound"));
    EXPECT_FALSE(Shown("btn_cloud_sound_retry"));
    EXPECT_EQ(Tabs()->tabText(3), QString::fromStdString(m_cloudSim.Categories()[0].name));
    // The first cloud pad, 18000, is category 0, item 0.
    ASSERT_NE(PadById(18000), nullptr);
    EXPECT_EQ(PadById(18000)->text(), m_mood->CloudCategory(0)[0].Name());
    // A picture of the first cloud page, for people to look at.
    Tabs()->setCurrentIndex(3);
    // Saves a picture of the tabs into the build folder.
    EXPECT_TRUE(Tabs()->grab().save(QStringLiteral(K9_BINARY_DIR "/cloud-sounds.png")));

    // The service fails at the next start: the retry link appears; once it answers again the
    // link fetches the list.
    m_cloudSim.SetFailure(CloudSimulator::Failure::kHttp500);
    // A restart with the simulator answering HTTP 500 ends in the retry link, with no fetch
    // animation left.
    StartPads();
    ASSERT_TRUE(WaitFor([&] { return Shown("btn_cloud_sound_retry"); }, 15000));
    EXPECT_FALSE(Shown("ani_fetch_cloud_sound"));
    m_cloudSim.SetFailure(CloudSimulator::Failure::kNone);
    // The retry link hides as soon as a new fetch starts.
    qobject_cast<QAbstractButton*>(Named("btn_cloud_sound_retry"))->click();
    ASSERT_TRUE(WaitFor([&] { return !Shown("btn_cloud_sound_retry"); }, 2000));
    ASSERT_TRUE(WaitForCloudPages());
    EXPECT_GT(m_mood->CloudCategoryCount(), 0);
}

TEST_F(SoundPageCloud, ACloudSoundIsDownloadedOnceBeforeItIsAddedOrLoaded) {
    ASSERT_TRUE(WaitForCloudPages());
    const SoundItem first = m_mood->CloudCategory(0)[0];
    m_pads->CreateMenu(18000);
    m_pads->OnCommand(Page::kCmdAddFavourite);
    // A second add while the first download is running is ignored, so only one download exists.
    m_pads->OnCommand(Page::kCmdAddFavourite);  // still on its way: ignored
    EXPECT_EQ(m_pads->CloudFileDownloads(), 1u);
    ASSERT_TRUE(WaitFor([&] { return m_mood->Favourites().size() == 19u; }, 15000));
    EXPECT_EQ(m_pads->CloudFileDownloads(), 0u);
    ASSERT_EQ(m_mood->Downloaded().size(), 1u);
    const SoundItem copy = m_mood->Downloaded()[0];
    // The downloaded copy is a local file under CloudSound/ in the data folder, keeping the cloud
    // id; the favourite points at that copy.
    EXPECT_EQ(copy.kind, SoundKind::LocalFile);
    EXPECT_EQ(copy.cloudId, first.cloudId);
    EXPECT_TRUE(copy.Path().startsWith(m_dir.filePath(QStringLiteral("CloudSound/"))));
    EXPECT_TRUE(QFileInfo::exists(copy.Path()));
    EXPECT_EQ(m_mood->Favourites().back().Path(), copy.Path());
    EXPECT_EQ(m_mood->CloudCategory(0)[0].downloadState, 2);
    QCoreApplication::processEvents();
    // Downloaded sounds get ids from 17000.
    ASSERT_NE(PadById(17000), nullptr);
    EXPECT_EQ(PadById(17000)->text(), first.Name());
    EXPECT_EQ(TipText(), U("成功添加到收藏夹！"));

    // Loading another cloud sound into slot 3 fetches it, then runs the loading dialog.
    m_pads->CreateMenu(18001);
    // Loading cloud item 18001 into slot 3 first downloads it, which makes a second downloaded
    // copy, then runs the loading dialog.
    m_pads->OnCommand(Page::kCmdSlot3);
    ASSERT_TRUE(
        WaitFor([&] { return m_sim->GetSoundSlot(3).blocksReceived > 0 && !IsLoadingSounds(); }, 20000));
    const CardSimulator::SoundSlot slot = m_sim->GetSoundSlot(3);
    EXPECT_EQ(slot.blocksReceived, slot.blocksAnnounced);
    EXPECT_EQ(m_mood->Downloaded().size(), 2u);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('|')));
}

class SoundPageWithSoundCloud : public SoundPageCloud {
  protected:
    void SetUp() override {
        // Fails rather than skips without the sound server.
        if (!k9test::SoundServerRunning()) GTEST_FAIL() << "no sound server: run through tools/test";
        SoundPageCloud::SetUp();
    }
};

TEST_F(SoundPageWithSoundCloud, ACloudPadPlaysOnceItsFileHasArrived) {
    ASSERT_TRUE(WaitForCloudPages());
    PadById(18000)->click();
    // PlayingId is set at the click, before the file has arrived.
    EXPECT_EQ(m_pads->PlayingId(), 18000);
    ASSERT_TRUE(
        WaitFor([&] { return m_mood->Downloaded().size() == 1u && m_pads->Session().Player(); }, 15000));
    // Played again, the downloaded copy is used: no new download.
    PadById(18000)->click();
    EXPECT_EQ(m_pads->CloudFileDownloads(), 0u);
    EXPECT_TRUE(m_pads->Session().Player() != nullptr);
}

}  // namespace
}  // namespace k9::test
