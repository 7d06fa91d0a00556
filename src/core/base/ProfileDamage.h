#pragma once
// Settings files that do not read as their format (ProfileFile). Before anything rewrites such a
// file its bytes are copied to "<file>.damaged-YYYYMMDD-HHMMSS" and the finding is logged and
// reported here once; the program's interface tells the user. When no copy can be kept the file
// is not rewritten, and the copy is tried again on the next read. Thread-safe.

#include <QByteArray>
#include <QString>
#include <functional>

namespace k9 {

// A damaged file: where its bytes were kept (`copy` empty when they could not be) and why it does
// not read as the format.
struct ProfileDamage {
    QString path;
    QString copy;
    QString reason;
};

// Why `bytes` do not read as the settings format (text that is neither UTF-16LE with its mark nor
// ANSI, an odd UTF-16 byte count, a broken surrogate, control characters, a last line cut short);
// empty when they do. An empty file and a bare byte-order mark read fine.
QString ProfileFormatDamage(const QByteArray& bytes);

// Receives every damaged file any ProfileFile finds (on the thread that read it, under the file's
// lock: post the report on, do not touch the file from the handler). Reports found while no
// handler was set go to the next one set. An empty function removes it.
void SetProfileDamageHandler(std::function<void(const ProfileDamage&)> handler);

}  // namespace k9
