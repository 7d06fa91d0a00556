/*
 * Keeps the web remote's pairing token in a file in the data folder. LoadOrCreateRemoteToken
 * accepts what it reads only when it is exactly 64 lowercase hex characters; otherwise it falls
 * back to RenewRemoteToken, which draws 32 bytes from the system random generator, hex-encodes
 * them and stores them in one atomic write. Both return an empty string when the token cannot be
 * stored.
 */
#include "remote/RemoteToken.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include "core/base/Log.h"

namespace k9 {

namespace {

constexpr int kTokenBytes = 32;

bool IsToken(const QByteArray& text) {
    if (text.size() != kTokenBytes * 2) return false;
    for (char c : text) {
        // Uppercase hex is refused; QByteArray::toHex writes lowercase, so every token made here
        // passes.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

QString RemoteTokenPath(const QString& dataFolder) { return dataFolder + QStringLiteral("/remote-token"); }

QString RenewRemoteToken(const QString& dataFolder) {
    QByteArray raw(kTokenBytes, '\0');
    // generate fills whole quint32 words; 32 bytes are exactly 8 words, so the whole buffer is
    // covered.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(raw.data()),
                                         reinterpret_cast<quint32*>(raw.data() + raw.size()));
    const QByteArray token = raw.toHex();
    // Written whole under a temporary name that is private from its creation, then renamed.
    QSaveFile file(RemoteTokenPath(dataFolder));
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(token) != token.size() || !file.commit()) {
        K9_FAIL("cannot store the remote pairing token in %s", qPrintable(dataFolder));
        return {};
    }
    return QString::fromLatin1(token);
}

QString LoadOrCreateRemoteToken(const QString& dataFolder) {
    QFile file(RemoteTokenPath(dataFolder));
    if (file.open(QIODevice::ReadOnly)) {
        // One byte more than a token is read so a trailing newline still fits. A longer file
        // yields 65 characters after trimming and fails IsToken.
        const QByteArray text = file.read(kTokenBytes * 2 + 1).trimmed();
        file.close();
        if (IsToken(text)) {
            // A token others could read is no secret: tighten the file.
            if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                      QFileDevice::WriteGroup | QFileDevice::WriteOther)) {
                // The token is returned whether or not the permissions could be changed.
                file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            }
            return QString::fromLatin1(text);
        }
        // A damaged file is overwritten by the renewal below; a file that cannot be opened is
        // treated as missing.
        K9_FAIL("the remote pairing token is damaged; a new one is made");
    }
    return RenewRemoteToken(dataFolder);
}

}  // namespace k9
