// The settings file as the program finds it on disk (UTF-16LE with or without its mark, ANSI,
// odd byte counts, broken surrogates, huge lines): every read must cope, and a write must keep
// what it did not touch and read back what it wrote.
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/Log.h"
#include "core/base/ProfileDamage.h"
#include "core/base/ProfileFile.h"

namespace {

// Settings writes end in a flush to disk: a memory file system keeps the runs fast.
QString ScratchRoot() {
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

QString& ScratchDir() {
    static QString dir = ScratchRoot() + QStringLiteral("/k9-fuzz-profile-%1").arg(getpid());
    return dir;
}

QString ScratchPath() {
    static const QString path = [] {
        k9::SetLogStderrLevel(100);
        QDir().mkpath(ScratchDir());
        std::atexit([] { QDir(ScratchDir()).removeRecursively(); });
        return ScratchDir() + QStringLiteral("/NVK9MAXCFG.db");
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = ScratchPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    k9::ProfileFile profile(path);
    const QStringList sections = profile.Sections();
    int visited = 0;
    for (const QString& section : sections) {
        if (++visited > 3) break;  // bounded work per input: every call reads the whole file
        const QStringList keys = profile.Keys(section);
        int k = 0;
        for (const QString& key : keys) {
            if (++k > 3) break;
            (void)profile.GetString(section, key);
            uint8_t record[16];
            (void)profile.GetStruct(section, key, record, sizeof record);
        }
    }
    (void)profile.GetInt(QStringLiteral("Settings"), QStringLiteral("CloseBtnOperation"), -7);

    // A damaged file was copied aside before anything below may rewrite it.
    const QByteArray original(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool damaged = !k9::ProfileFormatDamage(original).isEmpty();
    QDir dir = QFileInfo(path).dir();
    const QStringList copies = dir.entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
    // (The same damaged bytes twice in a row were found already: no second copy.)
    static QByteArray lastDamaged;
    if (damaged && copies.isEmpty() && original != lastDamaged) std::abort();
    if (damaged) lastDamaged = original;
    for (const QString& name : copies) {
        QFile copy(dir.filePath(name));
        if (!copy.open(QIODevice::ReadOnly) || copy.readAll() != original) std::abort();
        copy.close();
        copy.remove();
    }

    // A write keeps the other sections and reads back (a damaged file is rewritten cleaned).
    const QString section = sections.isEmpty() ? QStringLiteral("Fuzz") : sections.first();
    const QString value = QStringLiteral("v%1").arg(size);
    if (!section.isEmpty() && !section.contains(QLatin1Char(']')) && section.trimmed() == section) {
        if (profile.WriteString(section, QStringLiteral("FuzzKey"), value)) {
            if (!damaged && profile.GetString(section, QStringLiteral("FuzzKey")) != value) std::abort();
            const QStringList after = profile.Sections();
            for (const QString& s : sections)
                if (!damaged && !after.contains(s)) std::abort();
        }
    }
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    uint8_t back[5] = {};
    if (profile.WriteStruct(QStringLiteral("FuzzStruct"), QStringLiteral("Bytes"), bytes, sizeof bytes) &&
        (!profile.GetStruct(QStringLiteral("FuzzStruct"), QStringLiteral("Bytes"), back, sizeof back) ||
         std::memcmp(bytes, back, sizeof bytes) != 0))
        std::abort();
    return 0;
}
