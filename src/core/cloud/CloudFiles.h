#pragma once
// Where downloads from the cloud service are kept in the data folder, and how names from the
// service become file and folder names there.
//
// Every name taken from the service (a category, the last segment of a URL) goes through
// SafeComponent, so it is one plain name inside its folder: separators and ".." never survive, and
// a name that had to be changed gets a short digest of the original appended, so two different
// service names never end on the same file.
//
// Any thread (the folder is passed in, nothing is cached).

#include <QString>

namespace k9 {

class MoodConfig;
struct SoundItem;

namespace cloud {

// SafeFileName(name), plus "~" and 8 hex digits of the original's digest when that changed it.
QString SafeComponent(const QString& name);

// The URL after its last "/" (the whole URL when it has none).
QString UrlLastSegment(const QString& url);

// data folder + "/CloudSound"
QString CloudSoundFolder(const QString& dataFolder);
// The sound's file name: the last segment of its URL, or "%d.mp3" of its cloud id when the URL has
// no "/" (or ends in one).
QString CloudSoundFileName(const QString& url, int cloudId);
// The file a cloud sound is downloaded to. When `config`'s downloaded list already keeps another
// cloud id under that path, "_<cloud id>" goes before the extension so neither replaces the other.
// UI thread when `config` is given (it reads the downloaded list).
QString CloudSoundFilePath(const QString& dataFolder, const SoundItem& item, const MoodConfig* config);
// Creates the cloud sound folder when missing; false when it cannot be made.
bool MakeCloudSoundFolder(const QString& dataFolder);

// data folder + "/CloudEff"
QString CloudEffFolder(const QString& dataFolder);
// data folder + "/CloudEff/Download.ini"
QString CloudDownloadIni(const QString& dataFolder);
// The file name of a cloud effect: the last segment of its URL.
QString CloudEffectFileName(const QString& url);
// The effect's local path: data folder + "/CloudEff/" + category + "/" + file name.
QString CloudEffectLocalPath(const QString& dataFolder, const QString& category, const QString& url);

}  // namespace cloud
}  // namespace k9
