#pragma once
// The effect list file "EffectList.xml" and the operations on the tree of lists that do not need a
// window: reading and writing the file, finding moved effect files, importing a folder or files and
// refusing duplicates.
//
// The file is UTF-8 XML written with tab indentation:
//   <AudioRack>                      document element; children other than the tree's section are kept
//     <Effect>                       the section of this tree (CTreeRoot::Section())
//       <Items Name=".." Collapse="1|0">   one per list, in display order (any element name is read)
//         <Item Name=".." Path=".."/>      one per effect, in display order
// A write goes to a temporary file renamed over the old one, so a failed write leaves the old file.
//
// Paths in the file may come from Windows ("D:\x\y\a.dteff"); both separators are understood.
// UI thread (the tree's thread) only; the functions keep no state.

#include <QString>
#include <QStringList>
#include <vector>

#include "core/model/EffectPrj.h"
#include "core/model/TreeData.h"

namespace k9 {

struct EffectListFolders {
    QString appFolder;   // the program's folder
    QString dataFolder;  // the per-user data folder
};

// Where a missing effect file is looked for: appFolder + "/Effect" + parent + "/" + file name, where
// parent is "/" + the name of the folder that held the file (nothing when that folder is "Effect"),
// else the same below dataFolder. The data folder's path is returned when neither file exists.
QString RelocateEffectPath(const QString& path, const EffectListFolders& folders);

// Reads the file into `root` (cleared first). A file that does not parse or has no section gives an
// empty tree and false with the reason in *error; a missing file is not an error. Missing effect
// files are relocated when their extension is "dteff" and dropped otherwise.
bool LoadEffectList(const QString& file, CTreeRoot& root, const EffectListFolders& folders,
                    QString* error = nullptr);
// The same from bytes in memory (the file's contents), without relocation.
bool ParseEffectList(const QByteArray& xml, CTreeRoot& root, QString* error = nullptr);

// Writes the tree into the file, keeping the rest of an existing document. An existing file that does
// not parse is first copied to file + ".bak" so that nothing of it is lost. False (the old file
// untouched) when the file cannot be written.
bool SaveEffectList(const QString& file, const CTreeRoot& root, QString* error = nullptr);
// The document that SaveEffectList would write over `existing`.
QByteArray BuildEffectList(const QByteArray& existing, const CTreeRoot& root);

// The effect of a file: name = the file name without its extension, path as given.
EffectPrj EffectFromFile(const QString& path);
// The files of `folder` matching the root's pattern (ignoring case; no subfolders), by name.
std::vector<EffectPrj> CollectFolder(const QString& folder, const QString& pattern);

// What an import added and what it refused because the path is already in the tree.
struct ImportResult {
    int added = 0;
    int skipped = 0;
    QString skippedNames;  // "\n%s" for each of the first ten skipped names, then "\n……"
};
// Adds `effects` to `list` (a child of `root`) in their order; an effect whose path is already in
// the tree (ignoring case, including earlier ones of this import) is skipped and named.
ImportResult MergeIntoList(CTreeRoot& root, CTreeData& list, const std::vector<EffectPrj>& effects);

// Clears every active mark and marks the first effect (in list order) whose path equals `path`
// ignoring case; *previous gets the formerly marked nodes. Returns the marked node or null.
CTreeData* MarkActive(CTreeRoot& root, const QString& path, std::vector<CTreeData*>* previous = nullptr);

}  // namespace k9
