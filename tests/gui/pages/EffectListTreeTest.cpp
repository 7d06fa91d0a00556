// The effect lists on the tree "trctl_kx_eff_list": the view, the menus and their commands against
// the simulated card.
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include "fixtures/model/EffectFileImage.h"
#include "gui/pages/PageRig.h"
#include "ui/controls/SDlgInput.h"
#include "ui/pages/KxTreeViewAdapter.h"

namespace k9::test {
namespace {

using Adapter = CKxTreeViewAdapter;

// Writes a list file with a default list holding one effect and a list "Live" holding one existing
// effect plus an entry for a file that does not exist, then attaches an adapter to the page's
// tree.
class EffectListTree : public PageRig {
  protected:
    void SetUp() override {
        m_listFile = m_dir.filePath(QStringLiteral("EffectList.xml"));
        m_fx = m_dir.filePath(QStringLiteral("fx"));
        // The folder must exist before WriteEffectFile puts effect files into it.
        QDir().mkpath(m_fx);
        m_a = WriteEffectFile(QStringLiteral("甜美"));
        m_b = WriteEffectFile(QStringLiteral("live"));
        QFile f(m_listFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the default list carries Collapse="0". "Live" has no attribute and the tests expect
        // it collapsed.
        f.write(
            QStringLiteral("<AudioRack><Effect>"
                           "<Items Name=\"默认列表\" Collapse=\"0\"><Item Name=\"甜美\" Path=\"%1\"/></Items>"
                           "<Items Name=\"Live\"><Item Name=\"live\" Path=\"%2\"/>"
                           "<Item Name=\"gone\" Path=\"%3\"/></Items>"
                           "</Effect></AudioRack>")
                .arg(m_a, m_b, m_fx + QStringLiteral("/gone.dteff"))
                .toUtf8());
        f.close();
        // The hooks replace the folder picker, the file picker and the yes/no question. They
        // return m_folder and m_files, and record each question before answering m_answer.
        Adapter::SetHooks({[this](QWidget*) { return m_folder; }, [this](QWidget*) { return m_files; },
                           [this](QWidget*, const QString& text) {
                               m_questions << text;
                               return m_answer;
                           }});
        // Rebuilt on every init, Restart included, so the adapter rereads the list file. m_dir is
        // passed as the data folder that missing paths are relocated into.
        m_beforeInit = [this](CEventHandlerEffect& page) {
            m_adapter.reset();
            m_adapter = std::make_unique<Adapter>(
                m_main->findChild<QTreeWidget*>(QStringLiteral("trctl_kx_eff_list")), &page, m_main.get(),
                m_listFile, EffectListFolders{m_dir.filePath(QStringLiteral("app")), m_dir.path()});
            page.SetEffectTrees(m_adapter.get(), nullptr);
        };
        PageRig::SetUp();
    }
    void TearDown() override {
        m_adapter.reset();
        Adapter::SetHooks({});
        PageRig::TearDown();
    }
    // Writes a small valid effect file as folder/name.dteff, defaulting to m_fx. EXPECT is used
    // rather than ASSERT because the helper returns a value.
    QString WriteEffectFile(const QString& name, const QString& folder = {}) const {
        EffectFileImage image;
        image.block1 = EffectFileImage::Records8(3);
        image.block2 = EffectFileImage::Records8(9);
        image.block3 = EffectFileImage::Record24(0, 1, 2, 3, 4, 5);
        const QString path =
            (folder.isEmpty() ? m_fx : folder) + QLatin1Char('/') + name + QStringLiteral(".dteff");
        EXPECT_TRUE(image.WriteTo(path));
        return path;
    }
    QTreeWidget* Tree() const { return m_adapter->Tree(); }
    CTreeData* List(int i) const { return m_adapter->Root().Child(i); }
    QString ItemText(const CTreeData* node) const { return m_adapter->ItemOf(node)->text(0); }
    QString FileText() const {
        QFile f(m_listFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Actions without data, such as separators, become -1.
    static std::vector<int> Ids(const QMenu* menu) {
        std::vector<int> ids;
        for (QAction* a : menu->actions()) {
            ids.push_back(a->data().isValid() ? a->data().toInt() : -1);
            if (a->menu()) {
                for (QAction* s : a->menu()->actions()) ids.push_back(s->data().toInt());
            }
        }
        return ids;
    }
    // Arms the answer for the next SDlgInput, so it must be called before the command that opens
    // the dialog.
    void AnswerInput(const QString& text) {
        WhenModal<ui::SDlgInput>([text](ui::SDlgInput* d) {
            d->Edit()->setText(text);
            d->OkButton()->click();
        });
    }

    std::unique_ptr<Adapter> m_adapter;
    QString m_listFile, m_fx, m_a, m_b;
    QString m_folder;
    QStringList m_files;
    QStringList m_questions;
    bool m_answer = true;
};

TEST_F(EffectListTree, ShowsListsWithCountsAndKeepsMissingEffectFiles) {
    // The bracketed count includes entries whose file is missing; "Live" shows 2.
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), QStringLiteral("默认列表 [1]"));
    EXPECT_EQ(Tree()->topLevelItem(0)->toolTip(0), QStringLiteral("默认列表 [1]"));
    EXPECT_TRUE(Tree()->topLevelItem(0)->isExpanded());
    EXPECT_EQ(Tree()->topLevelItem(1)->text(0), QStringLiteral("Live [2]"));
    EXPECT_FALSE(Tree()->topLevelItem(1)->isExpanded());
    EXPECT_EQ(Tree()->topLevelItem(1)->child(1)->text(0), QStringLiteral("gone"));
    // Relocated into the data folder's Effect folder (the test's folder stands for it).
    EXPECT_EQ(List(1)->Child(1)->GetPath(), m_dir.path() + QStringLiteral("/Effect/fx/gone.dteff"));
}

TEST_F(EffectListTree, DoubleClickUsesTheEffectAndMarksIt) {
    CTreeData* live = List(1)->Child(0);
    m_adapter->OnDoubleClick(live);
    EXPECT_TRUE(live->active);
    QTreeWidgetItem* item = m_adapter->ItemOf(live);
    EXPECT_EQ(item->data(0, Adapter::kColorNormalRole).toString(), QStringLiteral("#21b8bc"));
    EXPECT_EQ(m_adapter->ItemOf(List(0)->Child(0))->data(0, Adapter::kColorHoverRole).toString(),
              QStringLiteral("#37383e"));
    // Using an effect blocks the page with forbid_operation while uploading, so the check waits
    // for that to clear before looking at the frames.
    ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_operation"); }));
    EXPECT_FALSE(m_sim->EffectFileFrames().empty());

    m_sim->ClearTraffic();
    m_adapter->OnDoubleClick(live);  // the active effect: nothing
    EXPECT_TRUE(m_sim->EffectFileFrames().empty());

    // A missing file only raises a tip; the previously active effect stays marked.
    m_adapter->OnDoubleClick(List(1)->Child(1));
    EXPECT_EQ(TipText(), QStringLiteral("音效文件不存在"));
    EXPECT_TRUE(live->active);
}

TEST_F(EffectListTree, DoubleClickOnAListOpensItAndStoresThat) {
    m_adapter->OnDoubleClick(List(1));
    EXPECT_TRUE(m_adapter->ItemOf(List(1))->isExpanded());
    // Opening a list is written back as Collapse="0" on that list.
    EXPECT_TRUE(FileText().contains(QStringLiteral("<Items Name=\"Live\" Collapse=\"0\">")))
        << qPrintable(FileText());
}

TEST_F(EffectListTree, MenusOfListsEffectsAndTheEmptyTree) {
    // A list menu has a separator at index 3, and an effect menu differs from a list menu. A click
    // on no item offers only 210.
    EXPECT_EQ(Ids(m_adapter->CreateMenu(List(0)).get()), (std::vector<int>{210, 211, 212, -1, 213, 214}));
    EXPECT_EQ(Ids(m_adapter->CreateMenu(List(0)->Child(0)).get()),
              (std::vector<int>{102, 200, 201, 202, 215}));
    EXPECT_EQ(Ids(m_adapter->CreateMenu(nullptr).get()), (std::vector<int>{210}));
}

TEST_F(EffectListTree, NewListRefusesNamesTakenInAnyCase) {
    // "LIVE" clashes with "Live" because names are compared without case.
    AnswerInput(QStringLiteral("LIVE"));
    m_adapter->OnCommand(Adapter::kCmdNewList, List(0));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("创建列表失败，已经存在同名的列表！")});
    EXPECT_EQ(m_adapter->Root().ChildCount(), 2);

    AnswerInput(QStringLiteral("新列表"));
    m_adapter->OnCommand(Adapter::kCmdNewList, List(0));
    ASSERT_EQ(m_adapter->Root().ChildCount(), 3);
    // The new list is inserted right after List(0), the list the command was given.
    EXPECT_EQ(List(1)->GetName(), QStringLiteral("新列表")) << "right after the right-clicked list";
    EXPECT_EQ(Tree()->topLevelItem(1)->text(0), QStringLiteral("新列表 [0]"));
    EXPECT_TRUE(FileText().contains(QStringLiteral("新列表")));
}

TEST_F(EffectListTree, NewListDialogRefusesForbiddenAndLongNames) {
    QStringList tips;
    WhenModal<ui::SDlgInput>([&](ui::SDlgInput* d) {
        // Each OK with invalid text shows a tip and keeps the dialog open. The second text has ten
        // characters, one over the limit of nine, and the final reject leaves the tree unchanged.
        EXPECT_EQ(d->MaxLength(), 9);
        EXPECT_EQ(d->ForbiddenChars(), QStringLiteral("\\:/*?\"<>|"));
        d->Edit()->setText(QStringLiteral("a:b"));
        d->OkButton()->click();
        tips << TipText();
        d->Edit()->setText(QStringLiteral("0123456789"));
        d->OkButton()->click();
        tips << TipText();
        d->reject();
    });
    m_adapter->OnCommand(Adapter::kCmdNewList, List(0));
    EXPECT_EQ(tips, QStringList({QStringLiteral("不能包含字符“\\:/*?\"<>|”"),
                                 QStringLiteral("输入的字符个数大于9！")}));
    EXPECT_EQ(m_adapter->Root().ChildCount(), 2);
}

TEST_F(EffectListTree, DefaultListCannotBeDeletedOrRenamed) {
    // Deleting asks first even for the default list and only then refuses. Renaming is refused
    // before any input dialog opens; none is armed here.
    m_adapter->OnCommand(Adapter::kCmdDeleteList, List(0));
    EXPECT_EQ(m_questions, QStringList{QStringLiteral("是否移除\"默认列表\"列表？")});
    EXPECT_EQ(TipText(), QStringLiteral("不能删除默认列表"));
    m_adapter->OnCommand(Adapter::kCmdRename, List(0));
    EXPECT_EQ(TipText(), QStringLiteral("不能重命名默认列表！"));
    EXPECT_EQ(m_adapter->Root().ChildCount(), 2);

    m_answer = false;
    m_adapter->OnCommand(Adapter::kCmdDeleteList, List(1));
    EXPECT_EQ(m_adapter->Root().ChildCount(), 2);
    m_answer = true;
    m_adapter->OnCommand(Adapter::kCmdDeleteList, List(1));
    EXPECT_EQ(m_adapter->Root().ChildCount(), 1);
    EXPECT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_FALSE(FileText().contains(QStringLiteral("Live")));
}

TEST_F(EffectListTree, RenameRefusesAnotherListsNameButAllowsACaseChange) {
    // Taking the default list's name is refused, while a change that only alters case is accepted
    // for the list's own name.
    AnswerInput(QStringLiteral("默认列表"));
    m_adapter->OnCommand(Adapter::kCmdRename, List(1));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("列表重命名失败，已经存在同名的列表！")});
    AnswerInput(QStringLiteral("LIVE"));
    m_adapter->OnCommand(Adapter::kCmdRename, List(1));
    EXPECT_EQ(ItemText(List(1)), QStringLiteral("LIVE [2]"));
    EXPECT_TRUE(FileText().contains(QStringLiteral("Name=\"LIVE\"")));
}

TEST_F(EffectListTree, FolderImportedTwiceAddsNothingTheSecondTime) {
    const QString pack = m_dir.filePath(QStringLiteral("pack"));
    QDir().mkpath(pack);
    // Writes eleven files named p00 to p10, zero-padded to two digits.
    for (int i = 0; i < 11; ++i) WriteEffectFile(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), pack);
    m_folder = pack;
    m_adapter->OnCommand(Adapter::kCmdImportFolder, List(1));
    // The 2 existing entries plus 11 imported give 13, and the list opens.
    EXPECT_EQ(List(1)->ChildCount(), 13);
    EXPECT_TRUE(m_adapter->ItemOf(List(1))->isExpanded());
    EXPECT_TRUE(m_messages.isEmpty());

    // Every file is already in "Live", so nothing is added to the default list. The message names
    // the first ten duplicates, p00 to p09, then an ellipsis, and the file keeps 3 + 11 = 14
    // items.
    m_adapter->OnCommand(Adapter::kCmdImportFolder, List(0));
    EXPECT_EQ(List(0)->ChildCount(), 1);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("以下11项已经存在列表中，不能重复添加：\np00\n")));
    EXPECT_TRUE(m_messages[0].endsWith(QStringLiteral("\np09\n……")));
    EXPECT_EQ(FileText().count(QStringLiteral("<Item ")), 14);
}

TEST_F(EffectListTree, ImportedFilesAlreadyInAnyListAreSkipped) {
    const QString c = WriteEffectFile(QStringLiteral("c"));
    // m_a is already in the default list, so only c is added: "Live" goes from 2 to 3 and the
    // message names the skipped effect.
    m_files = {m_a, c};
    m_adapter->OnCommand(Adapter::kCmdImportFiles, List(1));
    EXPECT_EQ(List(1)->ChildCount(), 3);
    EXPECT_EQ(ItemText(List(1)), QStringLiteral("Live [3]"));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("以下音效已经存在当前的列表中，不能重复添加：\n甜美")});
}

TEST_F(EffectListTree, RemovingAnEffectAsksFirst) {
    // A declined question leaves the effect in place.
    m_answer = false;
    m_adapter->OnCommand(Adapter::kCmdRemoveEffect, List(1)->Child(0));
    EXPECT_EQ(List(1)->ChildCount(), 2);
    m_answer = true;
    m_adapter->OnCommand(Adapter::kCmdRemoveEffect, List(1)->Child(0));
    EXPECT_EQ(m_questions.last(), QStringLiteral("是否移除该音效"));
    EXPECT_EQ(List(1)->ChildCount(), 1);
    EXPECT_EQ(ItemText(List(1)), QStringLiteral("Live [1]"));
    EXPECT_FALSE(FileText().contains(QStringLiteral("Name=\"live\"")));
}

TEST_F(EffectListTree, CopyIntoACardSlotUploadsTheFile) {
    // kCmdSlot1 + 1 targets the slot one past kCmdSlot1, and the first uploaded frame must carry 2
    // at index 5.
    m_adapter->OnCommand(Adapter::kCmdSlot1 + 1, List(0)->Child(0));
    ASSERT_TRUE(WaitFor([&] { return TipText() == QStringLiteral("保存甜美音效成功!"); }));
    ASSERT_FALSE(m_sim->EffectFileFrames().empty());
    EXPECT_EQ(m_sim->EffectFileFrames().front()[5], 2);
    m_adapter->OnCommand(Adapter::kCmdSlot1, List(1)->Child(1));
    EXPECT_EQ(TipText(), QStringLiteral("音效文件不存在"));
}

TEST_F(EffectListTree, TheTreeSurvivesARestart) {
    AnswerInput(QStringLiteral("保留"));
    // With no list given, the new list is appended last and is List(2) after the restart.
    m_adapter->OnCommand(Adapter::kCmdNewList, nullptr);
    Restart();
    ASSERT_EQ(m_adapter->Root().ChildCount(), 3);
    EXPECT_EQ(List(2)->GetName(), QStringLiteral("保留"));
}

}  // namespace
}  // namespace k9::test
