/*
 * Reads and writes the effect list XML, an AudioRack element holding one section per tree root,
 * with pugixml, and keeps list entries pointing at files that exist. Loading parses the root's
 * section into CTreeData lists. Missing .dteff entries are then moved under the Effect folder of
 * the app or data folder, and other missing entries are dropped. Saving replaces only that section
 * in the existing document, keeps an unreadable old file as .bak and writes through QSaveFile.
 * Imports merge by case-folded path, and MarkActive moves the active flag to one matching effect.
 */
#include "core/model/EffectList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <pugixml.hpp>
#include <sstream>

#include "core/base/Log.h"

namespace k9 {

namespace {

// Skipped imports name at most this many effects; further skips add a single ellipsis line.
constexpr int kNamedSkips = 10;
constexpr unsigned kParseOptions = pugi::parse_default;

void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

// "D:\x\y\a.dteff" → {"y", "a.dteff"}.
std::pair<QString, QString> FolderAndFile(const QString& path) {
    // Backslashes become slashes first, so Windows paths split the same way. For a bare "a.dteff",
    // slash is -1 and the folder is empty.
    const QString normal = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = normal.lastIndexOf(QLatin1Char('/'));
    const QString file = normal.mid(slash + 1);
    // A path whose only slash is at position 0, such as "/a.dteff", also yields an empty folder.
    const QString dir = slash > 0 ? normal.left(slash) : QString();
    return {dir.mid(dir.lastIndexOf(QLatin1Char('/')) + 1), file};
}

bool ReadDocument(const QByteArray& xml, pugi::xml_document& doc, QString* error) {
    const pugi::xml_parse_result r =
        doc.load_buffer(xml.constData(), size_t(xml.size()), kParseOptions, pugi::encoding_utf8);
    if (!r) {
        SetError(error, QStringLiteral("not XML: %1 at byte %2")
                            .arg(QString::fromLatin1(r.description()))
                            .arg(qint64(r.offset)));
        return false;
    }
    return true;
}

void FillTree(const pugi::xml_node& section, CTreeRoot& root) {
    for (const pugi::xml_node& listNode : section.children()) {
        // Text and comment nodes between lists are skipped, and a list that fails to Load is not
        // added.
        if (listNode.type() != pugi::node_element) continue;
        auto list = std::make_unique<CTreeData>();
        if (list->Load(listNode)) root.Append(std::move(list));
    }
}

}  // namespace

QString RelocateEffectPath(const QString& path, const EffectListFolders& folders) {
    const auto [folder, file] = FolderAndFile(path);
    // A folder named Effect (in any case), or no folder, puts the file directly under /Effect; any
    // other folder stays as one level, so "D:\x\y\a.dteff" becomes "/Effect/y/a.dteff".
    const QString parent =
        folder.isEmpty() || folder.compare(QLatin1String("Effect"), Qt::CaseInsensitive) == 0
            ? QString()
            : QLatin1Char('/') + folder;
    const QString tail = QStringLiteral("/Effect") + parent + QLatin1Char('/') + file;
    const QString inApp = folders.appFolder + tail;
    // The app folder wins only when the file exists there; otherwise the data-folder path is
    // returned whether it exists or not.
    if (QFileInfo::exists(inApp)) return inApp;
    return folders.dataFolder + tail;
}

bool ParseEffectList(const QByteArray& xml, CTreeRoot& root, QString* error) {
    // Clearing first leaves the root empty after any failure.
    root.Clear();
    pugi::xml_document doc;
    if (!ReadDocument(xml, doc, error)) return false;
    // Only the first matching section element is read.
    const pugi::xml_node section = doc.child("AudioRack").child(root.Section().toUtf8().constData());
    if (!section) {
        SetError(error, QStringLiteral("no AudioRack/%1 element").arg(root.Section()));
        return false;
    }
    FillTree(section, root);
    return true;
}

bool LoadEffectList(const QString& file, CTreeRoot& root, const EffectListFolders& folders, QString* error) {
    root.Clear();
    QFile f(file);
    // A missing file gives an empty list and counts as success.
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) {
        SetError(error, f.errorString());
        return false;
    }
    if (!ParseEffectList(f.readAll(), root, error)) return false;
    for (const auto& list : root.Children()) {
        for (int i = list->ChildCount() - 1; i >= 0; --i) {
            CTreeData* effect = list->Child(i);
            const QString path = effect->GetPath();
            if (QFileInfo::exists(path)) continue;
            // The suffix is compared ignoring case, and the relocated path is kept even when that
            // file is missing too.
            if (QFileInfo(FolderAndFile(path).second).suffix().toLower() == QLatin1String("dteff")) {
                effect->SetPath(RelocateEffectPath(path, folders));
            } else {
                K9_TRACE("dropped the missing effect file %s", qPrintable(path));
                delete effect;
            }
        }
    }
    return true;
}

QByteArray BuildEffectList(const QByteArray& existing, const CTreeRoot& root) {
    pugi::xml_document doc;
    // Empty text, text that does not parse, or text with no AudioRack starts a fresh document,
    // discarding that text.
    if (existing.isEmpty() || !ReadDocument(existing, doc, nullptr) || !doc.child("AudioRack")) {
        doc.reset();
        doc.load_string("<AudioRack></AudioRack>");
    }
    pugi::xml_node rack = doc.child("AudioRack");
    const QByteArray sectionName = root.Section().toUtf8();
    // The section is rewritten where it stood. A damaged file may hold the section twice: only the
    // first one is read, so only that one is replaced, and the others stay as they were.
    const pugi::xml_node old = rack.child(sectionName.constData());
    pugi::xml_node section = old ? rack.insert_child_before(sectionName.constData(), old)
                                 : rack.append_child(sectionName.constData());
    if (old) rack.remove_child(old);
    for (const auto& list : root.Children()) list->Save(section);
    std::ostringstream out;
    // Saved with tab indentation and UTF-8 encoding.
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    return QByteArray(text.data(), qsizetype(text.size()));
}

bool SaveEffectList(const QString& file, const CTreeRoot& root, QString* error) {
    QByteArray existing;
    // A missing or unopenable old file leaves `existing` empty, so the document starts fresh.
    if (QFile old(file); old.open(QIODevice::ReadOnly)) {
        existing = old.readAll();
        pugi::xml_document doc;
        // Text made only of whitespace counts as empty and needs no backup.
        if (!existing.trimmed().isEmpty() &&
            (!ReadDocument(existing, doc, nullptr) || !doc.child("AudioRack"))) {
            // The old file is rewritten from the tree; keep what could not be read beside it.
            QFile::remove(file + QStringLiteral(".bak"));
            if (!QFile::copy(file, file + QStringLiteral(".bak"))) {
                SetError(error, QStringLiteral("cannot keep a copy of the unreadable %1").arg(file));
                return false;
            }
            K9_FAIL("the unreadable effect list was kept as %s.bak", qPrintable(file));
        }
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file as it
    // was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        SetError(error, out.errorString());
        return false;
    }
    const QByteArray bytes = BuildEffectList(existing, root);
    // A short write counts as a failure, just as a failed commit does.
    if (out.write(bytes) != bytes.size() || !out.commit()) {
        SetError(error, out.errorString());
        return false;
    }
    return true;
}

// completeBaseName keeps inner dots: "a.b.dteff" gives the name "a.b".
EffectPrj EffectFromFile(const QString& path) { return EffectPrj(QFileInfo(path).completeBaseName(), path); }

// Only readable files matching the pattern are listed, sorted by name without regard to case.
std::vector<EffectPrj> CollectFolder(const QString& folder, const QString& pattern) {
    QDir dir(folder);
    dir.setNameFilters({pattern});
    dir.setFilter(QDir::Files | QDir::Readable);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    std::vector<EffectPrj> effects;
    for (const QString& name : dir.entryList()) effects.push_back(EffectFromFile(dir.filePath(name)));
    return effects;
}

ImportResult MergeIntoList(CTreeRoot& root, CTreeData& list, const std::vector<EffectPrj>& effects) {
    QSet<QString> present;
    // Paths from every list count, not only the target list, so an effect already in any list is
    // skipped.
    for (const auto& l : root.Children()) {
        for (const auto& e : l->Children()) present.insert(e->GetPath().toCaseFolded());
    }
    ImportResult result;
    for (const EffectPrj& effect : effects) {
        const QString key = effect.GetPath().toCaseFolded();
        if (present.contains(key)) {
            ++result.skipped;
            if (result.skipped <= kNamedSkips) {
                result.skippedNames += QLatin1Char('\n') + effect.GetName();
            } else if (result.skipped == kNamedSkips + 1) {
                result.skippedNames += QStringLiteral("\n……");
            }
            continue;
        }
        // The key is recorded before AddEffect, so a second copy within `effects` is skipped even
        // when AddEffect refused the first.
        present.insert(key);
        if (list.AddEffect(effect)) ++result.added;
    }
    return result;
}

CTreeData* MarkActive(CTreeRoot& root, const QString& path, std::vector<CTreeData*>* previous) {
    CTreeData* marked = nullptr;
    for (const auto& list : root.Children()) {
        for (const auto& effect : list->Children()) {
            // `previous` collects every effect that was active, which may be more than one.
            if (effect->active && previous) previous->push_back(effect.get());
            effect->active = false;
            // The first match wins; an empty path clears every flag and returns null.
            if (!marked && !path.isEmpty() && effect->GetPath().compare(path, Qt::CaseInsensitive) == 0) {
                marked = effect.get();
            }
        }
    }
    if (marked) marked->active = true;
    return marked;
}

}  // namespace k9
