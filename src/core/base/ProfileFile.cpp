#include "core/base/ProfileFile.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "core/base/Log.h"

namespace k9 {
namespace {

// One lock per file path, so that threads of this process never interleave a read-modify-write.
std::mutex& PathLock(const QString& path) {
    static std::mutex mapMutex;
    static std::map<QString, std::unique_ptr<std::mutex>> locks;
    std::lock_guard<std::mutex> guard(mapMutex);
    auto& slot = locks[path];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}

// The file as lines without their line ends, and whether the last line had one.
struct Document {
    QStringList lines;
    bool trailingNewline = true;
};

Document ReadDocument(const QString& path) {
    Document doc;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return doc;
    const QByteArray bytes = file.readAll();
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        const QByteArray body = bytes.mid(2);
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        text = QString::fromLocal8Bit(bytes);
    }
    if (text.isEmpty()) return doc;
    doc.trailingNewline = text.endsWith(QLatin1Char('\n'));
    doc.lines = text.split(QLatin1Char('\n'));
    if (doc.trailingNewline) doc.lines.removeLast();
    for (QString& line : doc.lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    return doc;
}

bool WriteDocument(const QString& path, const Document& doc) {
    QString text = doc.lines.join(QStringLiteral("\r\n"));
    if (doc.trailingNewline && !doc.lines.isEmpty()) text += QStringLiteral("\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        K9_FAIL("cannot write %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}

bool SectionName(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return false;
    int end = t.indexOf(QLatin1Char(']'));
    if (end < 0) end = t.size();
    *name = t.mid(1, end - 1).trimmed();
    return true;
}

bool KeyValue(const QString& line, QString* key, QString* value) {
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';'))) return false;
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0) return false;
    *key = t.left(eq).trimmed();
    if (value) *value = t.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

bool Same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Line range [header, end) of a section; header = -1 when absent.
struct SectionRange {
    int header = -1;
    int end = -1;
};

SectionRange FindSection(const Document& doc, const QString& section) {
    SectionRange r;
    for (int i = 0; i < doc.lines.size(); ++i) {
        QString name;
        if (!SectionName(doc.lines[i], &name)) continue;
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        if (Same(name, section)) r.header = i;
    }
    if (r.header >= 0) r.end = doc.lines.size();
    return r;
}

int FindKey(const Document& doc, const SectionRange& r, const QString& key, QString* value) {
    if (r.header < 0) return -1;
    for (int i = r.header + 1; i < r.end; ++i) {
        QString k;
        if (KeyValue(doc.lines[i], &k, value) && Same(k, key)) return i;
    }
    return -1;
}

QString Unquote(const QString& v) {
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front()) {
        return v.mid(1, v.size() - 2);
    }
    return v;
}

bool LookUp(const QString& path, const QString& section, const QString& key, QString* value) {
    std::lock_guard<std::mutex> lock(PathLock(path));
    const Document doc = ReadDocument(path);
    return FindKey(doc, FindSection(doc, section), key, value) >= 0;
}

}  // namespace

ProfileFile::ProfileFile(QString path) : m_path(std::move(path)) {}

bool ProfileFile::CreateIfMissing() const {
    if (m_path.isEmpty()) return false;
    std::lock_guard<std::mutex> lock(PathLock(m_path));
    if (QFile::exists(m_path)) return true;
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write("\xFF\xFE", 2) != 2) {
        K9_FAIL("cannot create %s", qUtf8Printable(m_path));
        return false;
    }
    return true;
}

int ProfileFile::GetInt(const QString& section, const QString& key, int defaultValue) const {
    QString value;
    if (!LookUp(m_path, section, key, &value) || value.isEmpty()) return defaultValue;
    int i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == QLatin1Char('+') || value[i] == QLatin1Char('-'))) {
        negative = value[i] == QLatin1Char('-');
        ++i;
    }
    long long result = 0;
    for (; i < value.size() && value[i].isDigit() && value[i].unicode() < 128; ++i) {
        result = result * 10 + (value[i].unicode() - '0');
        if (result > 0xFFFFFFFFLL) result = 0xFFFFFFFFLL;  // wraps like the 32-bit original, no UB
    }
    return static_cast<int>(static_cast<uint32_t>(negative ? -result : result));
}

QString ProfileFile::GetString(const QString& section, const QString& key, const QString& defaultValue,
                               int maxChars) const {
    QString value;
    if (!LookUp(m_path, section, key, &value)) return defaultValue.left(maxChars);
    return Unquote(value).left(maxChars);
}

bool ProfileFile::HasKey(const QString& section, const QString& key) const {
    return LookUp(m_path, section, key, nullptr);
}

bool ProfileFile::GetStruct(const QString& section, const QString& key, void* data, size_t size) const {
    QString value;
    if (!LookUp(m_path, section, key, &value)) return false;
    return DecodeStruct(value, data, size);
}

QStringList ProfileFile::Sections() const {
    std::lock_guard<std::mutex> lock(PathLock(m_path));
    QStringList names;
    for (const QString& line : ReadDocument(m_path).lines) {
        QString name;
        if (SectionName(line, &name)) names << name;
    }
    return names;
}

QStringList ProfileFile::Keys(const QString& section) const {
    std::lock_guard<std::mutex> lock(PathLock(m_path));
    const Document doc = ReadDocument(m_path);
    const SectionRange r = FindSection(doc, section);
    QStringList keys;
    for (int i = r.header + 1; r.header >= 0 && i < r.end; ++i) {
        QString k;
        if (KeyValue(doc.lines[i], &k, nullptr)) keys << k;
    }
    return keys;
}

bool ProfileFile::WriteString(const QString& section, const QString& key, const QString& value) {
    if (m_path.isEmpty() || section.isEmpty() || key.isEmpty()) return false;
    // A line break in a value would split the entry and corrupt the file on the next read.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
        K9_FAIL("refused a value with a line break for [%s] %s", qUtf8Printable(section), qUtf8Printable(key));
        return false;
    }
    std::lock_guard<std::mutex> lock(PathLock(m_path));
    Document doc = ReadDocument(m_path);
    const QString line = key + QLatin1Char('=') + value;
    SectionRange r = FindSection(doc, section);
    if (r.header < 0) {
        doc.lines << (QLatin1Char('[') + section + QLatin1Char(']')) << line;
        doc.trailingNewline = true;
        return WriteDocument(m_path, doc);
    }
    const int at = FindKey(doc, r, key, nullptr);
    if (at >= 0) {
        doc.lines[at] = line;
        return WriteDocument(m_path, doc);
    }
    int insertAt = r.header + 1;
    for (int i = r.header + 1; i < r.end; ++i) {
        if (!doc.lines[i].trimmed().isEmpty()) insertAt = i + 1;
    }
    doc.lines.insert(insertAt, line);
    if (insertAt == doc.lines.size() - 1) doc.trailingNewline = true;
    return WriteDocument(m_path, doc);
}

bool ProfileFile::WriteInt(const QString& section, const QString& key, long value) {
    return WriteString(section, key, QString::number(value));
}

bool ProfileFile::WriteStruct(const QString& section, const QString& key, const void* data, size_t size) {
    return WriteString(section, key, EncodeStruct(data, size));
}

bool ProfileFile::DeleteKey(const QString& section, const QString& key) {
    if (m_path.isEmpty()) return false;
    std::lock_guard<std::mutex> lock(PathLock(m_path));
    Document doc = ReadDocument(m_path);
    const int at = FindKey(doc, FindSection(doc, section), key, nullptr);
    if (at < 0) return true;
    doc.lines.removeAt(at);
    return WriteDocument(m_path, doc);
}

bool ProfileFile::DeleteSection(const QString& section) {
    if (m_path.isEmpty()) return false;
    std::lock_guard<std::mutex> lock(PathLock(m_path));
    Document doc = ReadDocument(m_path);
    const SectionRange r = FindSection(doc, section);
    if (r.header < 0) return true;
    doc.lines.erase(doc.lines.begin() + r.header, doc.lines.begin() + r.end);
    return WriteDocument(m_path, doc);
}

QString ProfileFile::EncodeStruct(const void* data, size_t size) {
    static const char kHex[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(data);
    QString text;
    text.reserve(static_cast<qsizetype>(size * 2 + 2));
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        text += QLatin1Char(kHex[bytes[i] >> 4]);
        text += QLatin1Char(kHex[bytes[i] & 15]);
        sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    text += QLatin1Char(kHex[sum >> 4]);
    text += QLatin1Char(kHex[sum & 15]);
    return text;
}

bool ProfileFile::DecodeStruct(const QString& text, void* data, size_t size) {
    if (static_cast<size_t>(text.size()) != size * 2 + 2) return false;
    auto nibble = [](QChar c) -> int {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9') return u - '0';
        if (u >= 'A' && u <= 'F') return u - 'A' + 10;
        if (u >= 'a' && u <= 'f') return u - 'a' + 10;
        return -1;
    };
    QByteArray bytes(static_cast<qsizetype>(size + 1), '\0');
    uint8_t sum = 0;
    for (size_t i = 0; i <= size; ++i) {
        const int hi = nibble(text[static_cast<qsizetype>(2 * i)]);
        const int lo = nibble(text[static_cast<qsizetype>(2 * i + 1)]);
        if (hi < 0 || lo < 0) return false;
        bytes[static_cast<qsizetype>(i)] = static_cast<char>(hi * 16 + lo);
        if (i < size) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(bytes[static_cast<qsizetype>(i)]));
    }
    if (static_cast<uint8_t>(bytes[static_cast<qsizetype>(size)]) != sum) return false;
    std::memcpy(data, bytes.constData(), size);
    return true;
}

}  // namespace k9
