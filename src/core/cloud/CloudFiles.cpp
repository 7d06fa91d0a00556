/*
 * Builds the local paths for cloud downloads. Every name taken from the service passes through
 * SafeComponent, which returns SafeFileName's result unchanged when nothing was replaced and
 * otherwise appends a digest tag. Sound files go flat into the CloudSound folder, and
 * CloudSoundFilePath checks the downloaded list for a name clash. Effect files go into a folder
 * per category under CloudEff, beside Download.ini.
 */
#include "core/cloud/CloudFiles.h"

#include <QCryptographicHash>
#include <QDir>

#include "core/cloud/CloudService.h"
#include "core/sound/MoodConfig.h"

namespace k9::cloud {

QString SafeComponent(const QString& name) {
    const QString safe = SafeFileName(name);
    if (safe == name) return safe;
    // Example: "a/b" becomes "a_b~" plus the first 8 hex digits of its SHA-256, while "a_b" comes
    // back unchanged, so the two names never share a file.
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    return safe + QLatin1Char('~') + QString::fromLatin1(digest.toHex().left(8));
}

QString UrlLastSegment(const QString& url) {
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? url : url.mid(slash + 1);
}

QString CloudSoundFolder(const QString& dataFolder) { return dataFolder + QStringLiteral("/CloudSound"); }

QString CloudSoundFileName(const QString& url, int cloudId) {
    // A URL with no "/" and a URL ending in "/" both give an empty segment and fall back to the
    // cloud id; id 42 gives "42.mp3".
    const QString segment = url.contains(QLatin1Char('/')) ? UrlLastSegment(url) : QString();
    if (segment.isEmpty()) return QStringLiteral("%1.mp3").arg(cloudId);
    return SafeComponent(segment);
}

QString CloudSoundFilePath(const QString& dataFolder, const SoundItem& item, const MoodConfig* config) {
    const QString folder = CloudSoundFolder(dataFolder);
    QString name = CloudSoundFileName(item.Path(), item.cloudId);
    if (config) {
        const QString path = folder + QLatin1Char('/') + name;
        // Only a different cloud id at the same path counts as a clash, so re-downloading the same
        // sound keeps its name.
        for (const SoundItem& kept : config->Downloaded()) {
            if (kept.cloudId != item.cloudId && kept.Path() == path) {
                const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
                const QString suffix = QStringLiteral("_%1").arg(item.cloudId);
                // Example: "bell.mp3" for id 7 becomes "bell_7.mp3". A name with no dot, or whose
                // only dot is its first character (dot 0), gets the suffix at the end.
                name = dot > 0 ? name.left(dot) + suffix + name.mid(dot) : name + suffix;
                break;
            }
        }
    }
    return folder + QLatin1Char('/') + name;
}

// mkpath also returns true when the folder already exists.
bool MakeCloudSoundFolder(const QString& dataFolder) { return QDir().mkpath(CloudSoundFolder(dataFolder)); }

QString CloudEffFolder(const QString& dataFolder) { return dataFolder + QStringLiteral("/CloudEff"); }

QString CloudDownloadIni(const QString& dataFolder) {
    return CloudEffFolder(dataFolder) + QStringLiteral("/Download.ini");
}

QString CloudEffectFileName(const QString& url) { return SafeComponent(UrlLastSegment(url)); }

QString CloudEffectLocalPath(const QString& dataFolder, const QString& category, const QString& url) {
    QString folder = SafeComponent(category);
    // A category folder must not take the place of the bookkeeping file beside it.
    if (folder.compare(QStringLiteral("Download.ini"), Qt::CaseInsensitive) == 0)
        folder += QStringLiteral("~");
    return CloudEffFolder(dataFolder) + QLatin1Char('/') + folder + QLatin1Char('/') +
           CloudEffectFileName(url);
}

}  // namespace k9::cloud
