// The cloud effects on the tree "trctl_cloud_effectt" against the simulated cloud service and card:
// the list, clicks that download once and then use, the menu, the records downloads leave, and the
// failure view.
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTreeWidget>

#include "core/base/ProfileFile.h"
#include "core/cloud/CloudFiles.h"
#include "core/cloud/CloudService.h"
#include "core/cloud/LibCurlHelper.h"
#include "gui/pages/PageRig.h"
#include "sim/CloudSimulator.h"
#include "ui/controls/Theme.h"
#include "ui/pages/CloudEffectList.h"
#include "ui/pages/CloudEffectListTreeViewAdapter.h"

namespace k9::test {
namespace {

using Adapter = CCloudEffectListTreeViewAdapter;

// Starts the cloud simulator, then uses m_beforeInit to put a fresh adapter and cloud effect list
// on the page before each page init. A Restart therefore gets new ones bound to the new main
// window and workspace.
class CloudEffectTree : public PageRig {
  protected:
    void SetUp() override {
        CLibCurlHelper::GlobalInit();
        ASSERT_TRUE(m_cloud.Start());
        cloud::SetBaseUrl(m_cloud.BaseUrl());
        // m_failAtStart has to be set before this runs, as CloudEffectTreeDown does, because the
        // list is fetched as the page starts.
        if (m_failAtStart) m_cloud.SetFailure(CloudSimulator::Failure::kHttp500);
        m_beforeInit = [this](CEventHandlerEffect& page) {
            // The list is reset before the adapter because the list holds the adapter's pointer.
            m_list.reset();
            m_adapter.reset();
            // The adapter is given the tree found by object name, the page, the main window, the
            // workspace and the data folder where downloads are stored.
            m_adapter = std::make_unique<Adapter>(
                m_main->findChild<QTreeWidget*>(QStringLiteral("trctl_cloud_effectt")), &page, m_main.get(),
                m_ws, m_dir.path());
            m_list = std::make_unique<CCloudEffectList>(m_main.get(), m_ws, m_adapter.get());
            page.SetEffectTrees(nullptr, m_adapter.get());
            page.SetCloudEffectList(m_list.get());
        };
        PageRig::SetUp();
    }
    void TearDown() override {
        // The base teardown runs first, then the list is dropped before the adapter, in the same
        // order as in the hook.
        PageRig::TearDown();
        m_list.reset();
        m_adapter.reset();
    }
    bool WaitForList() {
        // The list counts as loaded once the tree has a category and the fetch has finished.
        return WaitFor([this] { return Tree()->topLevelItemCount() > 0 && !m_list->IsRunning(); }, 10000);
    }
    QTreeWidget* Tree() const { return m_adapter->Tree(); }
    CTreeData* Category(int i) const { return m_adapter->Root().Child(i); }
    CTreeData* Effect(int category, int i) const { return Category(category)->Child(i); }
    // Download records are counted by the "count" key of the DownloadEffect section in the
    // workspace settings, 0 when that key is absent.
    int RecordCount() const {
        return m_ws->Settings().GetInt(QStringLiteral("DownloadEffect"), QStringLiteral("count"), 0);
    }
    // Clicks the effect and waits until its download ended and the card's transfer is over.
    void ClickAndSettle(CTreeData* node) {
        m_adapter->OnClick(node);
        ASSERT_TRUE(WaitFor([&] { return !m_adapter->IsDownloading(node); }, 10000));
        // forbid_operation stays shown while the card's transfer runs.
        ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_operation"); }, 10000));
    }
    // The main window with the cloud tab shown, in the program's theme; written to
    // $K9_SCREENSHOT_DIR/<name> when that is set.
    QPixmap Shot(const char* name) {
        auto* tabs = qobject_cast<QTabWidget*>(Find(CEventHandlerEffect::kTabEffectLists));
        // Index 1 is the cloud tab.
        if (tabs) tabs->setCurrentIndex(1);
        // The program's look for the picture only; the other tests keep the plain one.
        const QString style = QApplication::style()->name();
        const QPalette palette = QApplication::palette();
        const QString sheet = qApp->styleSheet();
        ui::Theme::Apply(*qApp);
        m_main->show();
        QCoreApplication::processEvents();
        const QPixmap shot = m_main->grab();
        qApp->setStyleSheet(sheet);
        QApplication::setPalette(palette);
        QApplication::setStyle(QStyleFactory::create(style));
        const QString dir = qEnvironmentVariable("K9_SCREENSHOT_DIR");
        if (!dir.isEmpty()) shot.save(dir + QLatin1Char('/') + QString::fromLatin1(name), "PNG");
        return shot;
    }
    static std::vector<int> Ids(const QMenu* menu) {
        std::vector<int> ids;
        // -1 stands for an action with no data.
        for (QAction* a : menu->actions()) ids.push_back(a->data().isValid() ? a->data().toInt() : -1);
        return ids;
    }

    CloudSimulator m_cloud;
    bool m_failAtStart = false;
    std::unique_ptr<Adapter> m_adapter;
    std::unique_ptr<CCloudEffectList> m_list;
};

TEST_F(CloudEffectTree, ShowsTheCategoriesWithTheirEffects) {
    ASSERT_TRUE(WaitForList());
    EXPECT_FALSE(Shown("ani_fetch_cloud_eff"));
    EXPECT_FALSE(Shown("wnd_cloud_eff_refresh"));
    // Two categories, each with its effect count in brackets; the second holds one effect.
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), QStringLiteral("流行 [2]"));
    EXPECT_EQ(Tree()->topLevelItem(1)->text(0), QStringLiteral("R&B [1]"));
    EXPECT_EQ(Tree()->topLevelItem(1)->child(0)->text(0), QStringLiteral("丝滑"));
    // The record keeps the toolkit's escape; the screen shows the plain text.
    ASSERT_EQ(m_ws->CloudEffects().size(), 3u);
    EXPECT_EQ(m_ws->CloudEffects()[2].Category(), QStringLiteral("R&&B"));
    EXPECT_EQ(Category(1)->GetName(), QStringLiteral("R&&B"));
    QTreeWidgetItem* effect = Tree()->topLevelItem(0)->child(0);
    // Colour roles of an effect that hasn't been downloaded.
    EXPECT_EQ(effect->data(0, Adapter::kColorNormalRole).toString(), QStringLiteral("#ffffff00"));
    EXPECT_EQ(effect->data(0, Adapter::kColorHoverRole).toString(), QStringLiteral("#37383e"));
    EXPECT_EQ(effect->data(0, Adapter::kColorTextRole).toString(), QStringLiteral("#ffffffff"));
}

TEST_F(CloudEffectTree, AClickDownloadsOnceThenUsesTheEffect) {
    ASSERT_TRUE(WaitForList());
    CTreeData* node = Effect(1, 0);
    m_adapter->OnClick(node);
    // Only one download is running, so the second click while downloading adds none.
    m_adapter->OnClick(node);  // a double click: still one download
    EXPECT_EQ(m_adapter->RunningDownloads(), 1);
    ASSERT_TRUE(WaitFor([&] { return node->active; }, 10000));
    EXPECT_EQ(m_cloud.RequestCount("/files/effect/2.dteff"), 1);

    // The local path is data folder / CloudEff / category as stored, with the doubled ampersand /
    // file name.
    const QString local = m_dir.path() + QStringLiteral("/CloudEff/R&&B/2.dteff");
    EXPECT_EQ(m_adapter->LocalPath(node), local);
    EXPECT_TRUE(QFileInfo::exists(local));
    ProfileFile ini(cloud::CloudDownloadIni(m_dir.path()));
    // The download ini marks the file with "1" once it is downloaded; a failed download leaves
    // "0".
    EXPECT_EQ(ini.GetString(QStringLiteral("Download"), QStringLiteral("2.dteff")), QStringLiteral("1"));
    ASSERT_EQ(m_ws->DownloadedEffects().size(), 1u);
    EXPECT_EQ(m_ws->DownloadedEffects()[0].Location(), local);
    EXPECT_EQ(m_ws->DownloadedEffects()[0].Category(), QStringLiteral("R&&B"));
    EXPECT_EQ(m_ws->DownloadedEffects()[0].downloaded, 1);
    EXPECT_EQ(RecordCount(), 1);
    QTreeWidgetItem* item = m_adapter->ItemOf(node);
    // A downloaded effect uses one colour for the normal, selected and hover roles.
    EXPECT_EQ(item->data(0, Adapter::kColorNormalRole).toString(), QStringLiteral("#21b8bc"));
    EXPECT_EQ(item->data(0, Adapter::kColorSelectedRole).toString(), QStringLiteral("#21b8bc"));
    EXPECT_EQ(item->data(0, Adapter::kColorHoverRole).toString(), QStringLiteral("#21b8bc"));
    // After the download, the effect file was sent to the simulated card.
    EXPECT_FALSE(m_sim->EffectFileFrames().empty());

    // The effect in use: a click does nothing at all.
    ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_operation"); }, 10000));
    m_sim->ClearTraffic();
    m_adapter->OnClick(node);
    EXPECT_EQ(m_adapter->RunningDownloads(), 0);
    EXPECT_TRUE(m_sim->EffectFileFrames().empty());
    EXPECT_EQ(m_cloud.RequestCount("/files/effect/2.dteff"), 1);

    // Another downloaded effect now shows in grey; using it needs no second download.
    CTreeData* other = Effect(0, 0);
    ClickAndSettle(other);
    EXPECT_TRUE(other->active);
    EXPECT_FALSE(node->active);
    EXPECT_EQ(m_adapter->ItemOf(node)->data(0, Adapter::kColorTextRole).toString(),
              QStringLiteral("#808080ff"));
    m_adapter->OnClick(node);
    EXPECT_EQ(m_adapter->RunningDownloads(), 0);
    ASSERT_TRUE(WaitFor([&] { return node->active; }, 10000));
    EXPECT_EQ(m_cloud.RequestCount("/files/effect/2.dteff"), 1);
}

// The explicit download command fetches the file again even though it exists, adding a second
// record and a second request.
TEST_F(CloudEffectTree, ReDownloadingAddsASecondRecord) {
    ASSERT_TRUE(WaitForList());
    CTreeData* node = Effect(0, 1);
    ClickAndSettle(node);
    ASSERT_EQ(RecordCount(), 1);
    m_adapter->OnCommand(Adapter::kCmdDownload, node);
    ASSERT_TRUE(WaitFor([&] { return !m_adapter->IsDownloading(node); }, 10000));
    ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_operation"); }, 10000));
    EXPECT_EQ(RecordCount(), 2);
    EXPECT_EQ(m_ws->DownloadedEffects().size(), 2u);
    EXPECT_EQ(m_cloud.RequestCount("/files/effect/1.dteff"), 2);
}

// Action ids by target: empty space and a category give only 98. An effect not yet downloaded
// gives 98, 99 and 102, the last with a submenu of 200, 201 and 202. Once it is downloaded, 99 is
// gone.
TEST_F(CloudEffectTree, MenusOfferWhatTheTargetAllows) {
    ASSERT_TRUE(WaitForList());
    EXPECT_EQ(Ids(m_adapter->CreateMenu(nullptr).get()), (std::vector<int>{98}));
    EXPECT_EQ(m_adapter->CreateMenu(nullptr)->actions()[0]->text(), QStringLiteral("刷新音效"));
    EXPECT_EQ(Ids(m_adapter->CreateMenu(Category(0)).get()), (std::vector<int>{98}));
    auto menu = m_adapter->CreateMenu(Effect(0, 0));
    EXPECT_EQ(Ids(menu.get()), (std::vector<int>{98, 99, 102}));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("下载音效"));
    EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("保存到设备"));
    EXPECT_EQ(Ids(menu->actions()[2]->menu()), (std::vector<int>{200, 201, 202}));
    ClickAndSettle(Effect(0, 0));
    EXPECT_EQ(Ids(m_adapter->CreateMenu(Effect(0, 0)).get()), (std::vector<int>{98, 102}));
}

TEST_F(CloudEffectTree, SavingToASlotDownloadsFirst) {
    ASSERT_TRUE(WaitForList());
    CTreeData* node = Effect(0, 1);
    // kCmdSlot1 + 1 picks the second slot. PendingSlot reports 2 while the download runs and -1
    // once the save is done, with one download record left behind.
    m_adapter->OnCommand(Adapter::kCmdSlot1 + 1, node);
    EXPECT_EQ(m_adapter->PendingSlot(), 2);
    ASSERT_TRUE(WaitFor([&] { return TipText() == QStringLiteral("保存温暖混响音效成功!"); }, 10000));
    EXPECT_EQ(m_adapter->PendingSlot(), -1);
    EXPECT_EQ(RecordCount(), 1);
}

TEST_F(CloudEffectTree, RefreshReloadsTheList) {
    ASSERT_TRUE(WaitForList());
    const int before = m_cloud.RequestCount(cloud::kEffectListPath);
    // Refresh empties the tree at once and shows the fetching animation until the new list
    // arrives.
    m_adapter->OnCommand(Adapter::kCmdRefresh, nullptr);
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(Shown("ani_fetch_cloud_eff"));
    ASSERT_TRUE(WaitForList());
    EXPECT_EQ(m_cloud.RequestCount(cloud::kEffectListPath), before + 1);
    EXPECT_EQ(Tree()->topLevelItemCount(), 2);
}

TEST_F(CloudEffectTree, AFailedDownloadShowsItsTipAndLeavesNoFile) {
    ASSERT_TRUE(WaitForList());
    CTreeData* node = Effect(0, 0);
    // A 404 reply for this effect's file makes its download fail.
    m_cloud.SetRawReply("/files/effect/0.dteff", 404, "gone");
    m_adapter->OnClick(node);
    ASSERT_TRUE(WaitFor([&] { return !m_adapter->IsDownloading(node); }, 10000));
    EXPECT_EQ(TipText(), QStringLiteral("明亮人声音效下载失败"));
    EXPECT_FALSE(QFileInfo::exists(m_adapter->LocalPath(node)));
    ProfileFile ini(cloud::CloudDownloadIni(m_dir.path()));
    EXPECT_EQ(ini.GetString(QStringLiteral("Download"), QStringLiteral("0.dteff")), QStringLiteral("0"));
    EXPECT_EQ(RecordCount(), 0);
    EXPECT_FALSE(node->active);
}

// The hostile category "../../x" must not lead outside the data folder. The file has to land under
// CloudEff, and no x may appear in the data folder.
TEST_F(CloudEffectTree, HostileNamesStayInsideTheDataFolder) {
    ASSERT_TRUE(WaitForList());
    m_cloud.SetHostileNames(true);
    m_adapter->OnCommand(Adapter::kCmdRefresh, nullptr);
    ASSERT_TRUE(WaitForList());
    CTreeData* node = Effect(0, 0);
    EXPECT_EQ(Category(0)->GetName(), QStringLiteral("../../x"));
    ClickAndSettle(node);
    const QString local = m_adapter->LocalPath(node);
    EXPECT_TRUE(QFileInfo::exists(local)) << qPrintable(local);
    const QString folder = m_dir.path() + QStringLiteral("/CloudEff/");
    EXPECT_TRUE(QDir::cleanPath(local).startsWith(folder)) << qPrintable(local);
    // The path's folder part has no "." or ".." segments left, since cleaning it changes nothing.
    EXPECT_EQ(QFileInfo(local).absolutePath(), QDir::cleanPath(QFileInfo(local).absolutePath()));
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/x")));
}

TEST_F(CloudEffectTree, TheViewRendersWithTheEffectInUse) {
    ASSERT_TRUE(WaitForList());
    ClickAndSettle(Effect(0, 1));
    ASSERT_TRUE(Effect(0, 1)->active);
    m_adapter->OnClick(Effect(1, 0));
    ASSERT_TRUE(WaitFor([&] { return Effect(1, 0)->active; }, 10000));
    ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_operation"); }, 10000));
    EXPECT_FALSE(Shot("cloud_effects.png").isNull());
}

// The same fixture with the service failing from the start.
class CloudEffectTreeDown : public CloudEffectTree {
  protected:
    void SetUp() override {
        m_failAtStart = true;
        CloudEffectTree::SetUp();
    }
};

TEST_F(CloudEffectTreeDown, TheFailureViewOffersARetry) {
    EXPECT_TRUE(Shown("ani_fetch_cloud_eff"));
    ASSERT_TRUE(WaitFor([&] { return Shown("wnd_cloud_eff_refresh"); }, 10000));
    EXPECT_FALSE(Shown("ani_fetch_cloud_eff"));
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(Shot("cloud_effects_failed.png").isNull());
    // The local effect buttons keep working meanwhile.
    m_page->SelectEffect(10001);
    EXPECT_EQ(m_page->SelectedEffectIndex(), 1);

    m_cloud.SetFailure(CloudSimulator::Failure::kNone);
    auto* retry = qobject_cast<QAbstractButton*>(Named("btn_cloud_retry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    // Retry hides the failure view at once, before the new list arrives.
    EXPECT_FALSE(Shown("wnd_cloud_eff_refresh"));
    ASSERT_TRUE(WaitForList());
    EXPECT_EQ(Tree()->topLevelItemCount(), 2);
}

// The same record is added twice, yet after the restart its category shows a single effect.
TEST_F(CloudEffectTreeDown, EffectsDownloadedBeforeShowWhenTheServiceFails) {
    ASSERT_TRUE(WaitFor([&] { return Shown("wnd_cloud_eff_refresh"); }, 10000));
    CloudEffectRecord record;
    record.SetName(QStringLiteral("丝滑"));
    record.SetCategory(QStringLiteral("R&&B"));
    record.SetLocation(m_dir.path() + QStringLiteral("/CloudEff/R&&B/2.dteff"));
    record.downloaded = 1;
    ASSERT_TRUE(QDir().mkpath(m_dir.path() + QStringLiteral("/CloudEff/R&&B")));
    QFile file(record.Location());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(CloudSimulator::MakeEffectFile(3));
    file.close();
    ASSERT_TRUE(m_ws->AddDownloadedEffect(record));
    ASSERT_TRUE(m_ws->AddDownloadedEffect(record));
    // Restart rebuilds the page, and m_beforeInit gives it a new adapter. With the service down,
    // that adapter fills the tree from the downloaded records.
    Restart();
    ASSERT_TRUE(WaitFor([&] { return Tree()->topLevelItemCount() > 0; }, 10000));
    EXPECT_FALSE(Shown("wnd_cloud_eff_refresh"));
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), QStringLiteral("R&B [1]"));
    // GetPath holds only the file name; LocalPath joins it with the data folder and category.
    EXPECT_EQ(Effect(0, 0)->GetPath(), QStringLiteral("2.dteff"));
    EXPECT_EQ(m_adapter->LocalPath(Effect(0, 0)), record.Location());
}

}  // namespace
}  // namespace k9::test
