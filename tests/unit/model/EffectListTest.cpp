// The effect list file and the tree operations behind the effect list menus.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/model/EffectList.h"

namespace k9 {
namespace {

// Each test gets a fresh temporary folder holding an app folder, a data folder and the path of the
// effect list file; the helpers create empty files and write or read that list file.
class EffectListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every path below is built inside the temporary folder, so the test stops at once if the
        // folder could not be made.
        ASSERT_TRUE(m_dir.isValid());
        m_folders = {m_dir.filePath(QStringLiteral("app")), m_dir.filePath(QStringLiteral("data"))};
        // Both effect folders are created up front so that lookups for missing effect files search
        // real directories.
        QDir().mkpath(m_folders.appFolder);
        QDir().mkpath(m_folders.dataFolder);
        // The list file sits at the top of the temporary folder, beside the app and data folders
        // rather than inside them.
        m_file = m_dir.filePath(QStringLiteral("EffectList.xml"));
    }
    // Creates an empty file at a path relative to the temporary folder, making its parent folders
    // first, and returns the absolute path; loading keeps items only when their file exists, so
    // tests touch the files they list.
    QString Touch(const QString& relative) {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    // Replaces the whole content of the list file with the given bytes.
    void Write(const QByteArray& bytes) {
        QFile f(m_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives an empty array when the file cannot be opened, so the contains checks that use it fail
    // rather than crash.
    QByteArray Read() const {
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The root's first argument matches the Effect section the tests write, and the pattern is
    // what CollectFolder filters folder contents by.
    static CTreeRoot Root() { return CTreeRoot(QStringLiteral("Effect"), QStringLiteral("*.dteff")); }

    QTemporaryDir m_dir;
    EffectListFolders m_folders;
    QString m_file;
};

TEST_F(EffectListTest, RoundTripKeepsOtherSectionsOrderAndFlags) {
    // One file name has non-ASCII characters and the other has &, < and >, so the second path must
    // be escaped when put into XML.
    const QString a = Touch(QStringLiteral("fx/甜美.dteff"));
    const QString b = Touch(QStringLiteral("fx/b & <c>.dteff"));
    // The input mixes List, ITEM and Items element names, holds an unknown Other element and a
    // second top-level section, and uses tab indentation that the save must reproduce.
    Write(QStringLiteral("<?xml version=\"1.0\"?>\n<AudioRack Version=\"2\">\n"
                         "\t<Cloud><Keep Me=\"1\"/></Cloud>\n"
                         "\t<Effect>\n"
                         "\t\t<List Name=\"默认列表\" Collapse=\"0\">\n"
                         "\t\t\t<Item Name=\"甜美\" Path=\"%1\"/>\n"
                         "\t\t\t<ITEM Name=\"odd &amp; &lt;c&gt;\" Path=\"%2\"/>\n"
                         "\t\t\t<Other Name=\"x\"/>\n"
                         "\t\t</List>\n"
                         "\t\t<Items Name=\"Live\"/>\n"
                         "\t</Effect>\n</AudioRack>\n")
              .arg(a, b.toHtmlEscaped())
              .toUtf8());
    CTreeRoot root = Root();
    ASSERT_TRUE(LoadEffectList(m_file, root, m_folders));
    // Two lists come back: the List element and the empty Items element; Other is not an item, so
    // the first list keeps only its two items.
    ASSERT_EQ(root.ChildCount(), 2);
    CTreeData* list = root.Child(0);
    EXPECT_EQ(list->GetName(), QStringLiteral("默认列表"));
    EXPECT_FALSE(list->collapsed);
    ASSERT_EQ(list->ChildCount(), 2);
    // The upper-case ITEM element still counts as an item, and its escaped name is decoded.
    EXPECT_EQ(list->Child(1)->GetName(), QStringLiteral("odd & <c>"));
    EXPECT_EQ(list->Child(1)->GetPath(), b);
    // The Live list has no Collapse attribute in the file.
    EXPECT_TRUE(root.Child(1)->collapsed) << "Collapse defaults to 1";

    ASSERT_TRUE(SaveEffectList(m_file, root));
    const QByteArray saved = Read();
    EXPECT_TRUE(saved.contains("<Cloud>")) << saved.constData();
    EXPECT_TRUE(saved.contains("<Keep Me=\"1\""));
    EXPECT_TRUE(saved.contains("Version=\"2\""));
    // The list that was read from a List element is written back as an Items element, with its
    // attributes and indentation kept.
    EXPECT_TRUE(saved.contains("\n\t\t<Items Name=\"默认列表\" Collapse=\"0\">")) << saved.constData();
    EXPECT_TRUE(saved.contains("\t\t\t<Item Name=\"odd &amp; &lt;c"));

    CTreeRoot again = Root();
    ASSERT_TRUE(LoadEffectList(m_file, again, m_folders));
    ASSERT_EQ(again.ChildCount(), 2);
    EXPECT_EQ(again.Child(0)->Child(0)->GetPath(), a);
    // Rebuilding the saved bytes from the reloaded tree reproduces them byte for byte, so repeated
    // saves are stable.
    EXPECT_EQ(BuildEffectList(saved, again), saved) << "a second save changes nothing";
}

// A damaged file can hold the section twice. Only the first is read, so only the first is rewritten:
// a save that appended a new section after the old second one would read back the wrong lists.
TEST_F(EffectListTest, ASecondSectionOfTheSameNameNeitherWinsNorIsLost) {
    const QByteArray twice = "<AudioRack>\n\t<Effect>\n\t\t<List Name=\"a\"/>\n\t</Effect>\n"
                             "\t<Effect>\n\t\t<List Name=\"b\"/>\n\t\t<List Name=\"c\"/>\n\t</Effect>\n"
                             "</AudioRack>\n";
    CTreeRoot root = Root();
    ASSERT_TRUE(ParseEffectList(twice, root));
    // Only the first section's single list is read; b and c are ignored.
    ASSERT_EQ(root.ChildCount(), 1);
    root.Child(0)->SetName(QStringLiteral("renamed"));

    // The rename goes into the first section, and the second section's bytes are carried through
    // unchanged.
    const QByteArray written = BuildEffectList(twice, root);
    CTreeRoot again = Root();
    ASSERT_TRUE(ParseEffectList(written, again));
    ASSERT_EQ(again.ChildCount(), 1);
    EXPECT_EQ(again.Child(0)->GetName(), QStringLiteral("renamed"));
    // The c list still appears in the output, so the second section was neither dropped nor read
    // back.
    EXPECT_TRUE(written.contains("Name=\"c\"")) << written.constData();
}

// Stored paths come from other machines, one Windows-style with backslashes and one Unix-style. As
// the expected values show, a file found under the app folder's Effect subfolder is used there, a
// file found nowhere is pointed into the data folder's Effect subfolder, and an upper-case
// extension still counts as an effect file.
TEST_F(EffectListTest, MissingEffectFilesAreLookedForInBothEffectFolders) {
    // Only in_app exists, and only under the app folder.
    Touch(QStringLiteral("app/Effect/y/in_app.dteff"));
    struct Case {
        const char* stored;
        QString expected;
    } cases[] = {
        {"D:\\x\\y\\in_app.dteff", m_folders.appFolder + QStringLiteral("/Effect/y/in_app.dteff")},
        {"D:\\x\\y\\nowhere.dteff", m_folders.dataFolder + QStringLiteral("/Effect/y/nowhere.dteff")},
        {"/old/home/Effect/top.DTEFF", m_folders.dataFolder + QStringLiteral("/Effect/top.DTEFF")},
    };
    QByteArray xml = "<AudioRack><Effect><Items Name=\"L\">";
    for (const Case& c : cases) xml += QByteArray("<Item Name=\"n\" Path=\"") + c.stored + "\"/>";
    // This item is missing and is not an effect file.
    xml += "<Item Name=\"gone\" Path=\"D:\\x\\gone.mp3\"/></Items></Effect></AudioRack>";
    Write(xml);
    CTreeRoot root = Root();
    ASSERT_TRUE(LoadEffectList(m_file, root, m_folders));
    const CTreeData* list = root.Child(0);
    ASSERT_EQ(list->ChildCount(), 3) << "a missing file of another kind is dropped";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->Child(i)->GetPath(), cases[i].expected) << cases[i].stored;
}

// Three kinds of bad input: text that does not parse, a document with another root element, and a
// document without the Effect section. Each load returns false, fills the error text and leaves
// the tree empty.
TEST_F(EffectListTest, BadFilesGiveAnEmptyTreeAndAreKeptWhenRewritten) {
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"not XML", "this is not xml <"},
        {"other document", "<Settings><Effect/></Settings>"},
        {"no section", "<AudioRack><Cloud/></AudioRack>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.bytes);
        CTreeRoot root = Root();
        QString error;
        EXPECT_FALSE(LoadEffectList(m_file, root, m_folders, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(root.ChildCount(), 0);
    }
    // The unreadable text survives beside the new file.
    Write("this is not xml <");
    CTreeRoot root = Root();
    // A single new list replaces the unreadable content.
    root.Append(std::make_unique<CTreeData>())->SetName(QStringLiteral("新"));
    ASSERT_TRUE(SaveEffectList(m_file, root));
    // The save keeps the old bytes in a copy named like the list file with .bak appended.
    QFile bak(m_file + QStringLiteral(".bak"));
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    EXPECT_EQ(bak.readAll(), QByteArray("this is not xml <"));
    EXPECT_TRUE(Read().startsWith("<?xml")) << Read().constData();
}

// Parsing alone keeps an item whose file does not exist; an item without Path is dropped, and one
// without Name takes the base name of its Windows-style path.
TEST_F(EffectListTest, ItemsWithoutPathAreSkippedAndNamesComeFromTheFile) {
    CTreeRoot root = Root();
    ASSERT_TRUE(
        ParseEffectList("<AudioRack><Effect><Items><Item Name=\"no path\"/>"
                        "<Item Path=\"C:\\fx\\晚风.dteff\"/></Items></Effect></AudioRack>",
                        root));
    ASSERT_EQ(root.Child(0)->ChildCount(), 1);
    EXPECT_EQ(root.Child(0)->Child(0)->GetName(), QStringLiteral("晚风"));
}

// Saving to a path that is a folder fails with an error message, and the list file written before
// stays as it was.
TEST_F(EffectListTest, SaveIntoAnUnwritablePlaceKeepsTheOldFile) {
    Write("<AudioRack><Effect><Items Name=\"old\"/></Effect></AudioRack>");
    CTreeRoot root = Root();
    const QString dirAsFile = m_dir.filePath(QStringLiteral("app"));  // a folder: cannot be replaced
    QString error;
    EXPECT_FALSE(SaveEffectList(dirAsFile, root, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(Read().contains("old"));
}

TEST_F(EffectListTest, FolderImportedTwiceAddsNothingAndNamesTenSkipped) {
    // Two-digit zero padding gives fx00 to fx11, which is also the order the skipped names are
    // expected in.
    for (int i = 0; i < 12; ++i) Touch(QStringLiteral("pack/fx%1.dteff").arg(i, 2, 10, QLatin1Char('0')));
    Touch(QStringLiteral("pack/UPPER.DTEFF"));
    Touch(QStringLiteral("pack/notes.txt"));
    Touch(QStringLiteral("pack/sub/deep.dteff"));
    CTreeRoot root = Root();
    CTreeData* list = root.Append(std::make_unique<CTreeData>());
    const std::vector<EffectPrj> found =
        CollectFolder(m_dir.filePath(QStringLiteral("pack")), root.Pattern());
    // The total is 12 numbered files plus UPPER.DTEFF; notes.txt and the file in sub are left out.
    ASSERT_EQ(found.size(), 13u) << "*.dteff in any case, no subfolders, no other files";

    const ImportResult first = MergeIntoList(root, *list, found);
    EXPECT_EQ(first.added, 13);
    EXPECT_EQ(first.skipped, 0);

    // The target is a different list, so the duplicate check covers the whole root, not only the
    // list being filled.
    CTreeData* other = root.Append(std::make_unique<CTreeData>());
    const ImportResult second = MergeIntoList(root, *other, found);
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(second.skipped, 13);
    EXPECT_EQ(other->ChildCount(), 0);
    QString expected;
    // Skipped names are each preceded by a newline; only the first ten are named, and the
    // remaining three are folded into a final ellipsis line.
    for (int i = 0; i < 10; ++i) expected += QStringLiteral("\nfx%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(second.skippedNames, expected + QStringLiteral("\n……"));
}

// Paths compare ignoring case: /FX/a.dteff matches the existing /fx/A.dteff, and B.dteff matches b
// added earlier in the same call, so only b is added.
TEST_F(EffectListTest, DuplicatesWithinOneImportAndAcrossCaseAreSkipped) {
    CTreeRoot root = Root();
    CTreeData* list = root.Append(std::make_unique<CTreeData>());
    list->AddEffect(EffectPrj(QStringLiteral("a"), QStringLiteral("/fx/A.dteff")));
    const ImportResult r = MergeIntoList(root, *list,
                                         {EffectPrj(QStringLiteral("a2"), QStringLiteral("/FX/a.dteff")),
                                          EffectPrj(QStringLiteral("b"), QStringLiteral("/fx/b.dteff")),
                                          EffectPrj(QStringLiteral("b2"), QStringLiteral("/fx/B.dteff"))});
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.skippedNames, QStringLiteral("\na2\nb2"));
}

TEST_F(EffectListTest, ListNamesCompareIgnoringCase) {
    CTreeRoot root = Root();
    root.Append(std::make_unique<CTreeData>())->SetName(QStringLiteral("Live"));
    // FindList ignores case but still needs the whole name to match, so Live2 is not found.
    EXPECT_NE(root.FindList(QStringLiteral("LIVE")), nullptr);
    EXPECT_EQ(root.FindList(QStringLiteral("Live2")), nullptr);
}

// MarkActive compares paths ignoring case and returns the node it marked; previous receives the
// nodes that were active before, and an empty path clears every mark and returns null.
TEST_F(EffectListTest, MarkActiveMarksOnlyTheFirstMatch) {
    CTreeRoot root = Root();
    CTreeData* l1 = root.Append(std::make_unique<CTreeData>());
    CTreeData* l2 = root.Append(std::make_unique<CTreeData>());
    CTreeData* a = l1->AddEffect(EffectPrj(QStringLiteral("a"), QStringLiteral("/fx/a.dteff")));
    CTreeData* b = l2->AddEffect(EffectPrj(QStringLiteral("b"), QStringLiteral("/fx/b.dteff")));
    EXPECT_EQ(MarkActive(root, QStringLiteral("/FX/B.dteff")), b);
    std::vector<CTreeData*> previous;
    EXPECT_EQ(MarkActive(root, QStringLiteral("/fx/a.dteff"), &previous), a);
    EXPECT_EQ(previous, std::vector<CTreeData*>{b});
    EXPECT_FALSE(b->active);
    EXPECT_EQ(MarkActive(root, QString()), nullptr);
    EXPECT_FALSE(a->active);
}

// Deleting a node directly removes it from its parent, so a raw delete leaves neither the list nor
// the root holding a dangling child.
TEST_F(EffectListTest, DeletingANodeDetachesItFromItsList) {
    CTreeRoot root = Root();
    CTreeData* list = root.Append(std::make_unique<CTreeData>());
    CTreeData* a = list->AddEffect(EffectPrj(QStringLiteral("a"), QStringLiteral("/a.dteff")));
    list->AddEffect(EffectPrj(QStringLiteral("b"), QStringLiteral("/b.dteff")));
    delete a;
    ASSERT_EQ(list->ChildCount(), 1);
    EXPECT_EQ(list->Child(0)->GetName(), QStringLiteral("b"));
    delete list;
    EXPECT_EQ(root.ChildCount(), 0);
}

}  // namespace
}  // namespace k9
