#pragma once
// The pairing token of the web remote: 32 random bytes as hex, kept in the data folder in
// "remote-token" readable by the user only (0600). Created on first use; a file that is not a token
// (wrong length, other characters) is replaced. Any thread, one writer at a time.

#include <QString>

namespace k9 {

QString RemoteTokenPath(const QString& dataFolder);
// The token, created when missing or damaged. Empty when it cannot be stored.
QString LoadOrCreateRemoteToken(const QString& dataFolder);
// A new token replaces the old one (every paired client must pair again). Empty on failure.
QString RenewRemoteToken(const QString& dataFolder);

}  // namespace k9
