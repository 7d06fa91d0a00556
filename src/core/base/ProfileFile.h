#pragma once
// The settings file format of the Windows private-profile functions: an INI file in UTF-16LE with a
// byte-order mark and CRLF lines; section and key names compare case-insensitively; structures are
// stored as upper-case hex of their bytes followed by two hex digits of the bytes' 8-bit sum.
//
// Like the profile functions, every call reads the file afresh, so several ProfileFile objects (and
// several threads) may use one file. Every write is atomic (temporary file, flush, rename) and keeps
// unknown sections, keys, comments and their order; a file written on Windows (UTF-16LE, or ANSI
// without a mark) is read as is and written back as UTF-16LE. Thread-safe.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

namespace k9 {

class ProfileFile {
  public:
    explicit ProfileFile(QString path = {});

    const QString& Path() const { return m_path; }
    void SetPath(const QString& path) { m_path = path; }

    // Creates a missing file holding only FF FE. True when the file exists afterwards.
    bool CreateIfMissing() const;

    // Windows integer parsing: blanks, optional sign, leading digits (none → 0); default when the
    // key is missing or empty.
    int GetInt(const QString& section, const QString& key, int defaultValue) const;
    // The value (quotes around it removed), cut to maxChars characters; default when missing.
    QString GetString(const QString& section, const QString& key, const QString& defaultValue = {},
                      int maxChars = 259) const;
    bool HasKey(const QString& section, const QString& key) const;
    // Reads a structure of exactly `size` bytes; false (data untouched) when missing, of another
    // length, not hex, or with a wrong sum.
    bool GetStruct(const QString& section, const QString& key, void* data, size_t size) const;

    QStringList Sections() const;
    QStringList Keys(const QString& section) const;

    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInt(const QString& section, const QString& key, long value);
    bool WriteStruct(const QString& section, const QString& key, const void* data, size_t size);
    bool DeleteKey(const QString& section, const QString& key);
    bool DeleteSection(const QString& section);

    // Several changes made in one read and one rewrite of the file: all of them or, when a value
    // is refused or the write fails, none.
    struct Change {
        enum class Kind { kSet, kDeleteSection };
        Kind kind = Kind::kSet;
        QString section;
        QString key;
        QString value;

        static Change Set(QString section, QString key, QString value);
        static Change SetInt(QString section, QString key, long value);
        static Change SetStruct(QString section, QString key, const void* data, size_t size);
        static Change RemoveSection(QString section);
    };
    bool Apply(const std::vector<Change>& changes);

    // The struct text encoding, exposed for tests and tools.
    static QString EncodeStruct(const void* data, size_t size);
    static bool DecodeStruct(const QString& text, void* data, size_t size);

  private:
    QString m_path;
};

}  // namespace k9
