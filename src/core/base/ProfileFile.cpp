/*
 * Reads and writes INI-style settings files one whole file at a time. Each public call takes a
 * per-path mutex and reads the file into a Document of lines. It finds the section and key by
 * case-insensitive name, edits the lines and, for writes, saves the whole file back as UTF-16LE
 * with a byte-order mark and CRLF line ends. Every read runs the bytes through GuardDamage, which
 * keeps damaged content aside, reports it once and marks the document unsafe when no copy could be
 * kept; WriteDocument then refuses to write. Structs are stored as hex text followed by a checksum
 * byte.
 */
#include "core/base/ProfileFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/base/Log.h"
#include "core/base/ProfileDamage.h"
#include "core/base/ProfileWriteFailure.h"

namespace k9 {
namespace {

// One lock per file path, so that threads of this process never interleave a read-modify-write.
std::mutex& PathLock(const QString& path) {
    // Entries are never erased, so the returned reference stays valid after mapMutex is released.
    static std::mutex mapMutex;
    static std::map<QString, std::unique_ptr<std::mutex>> locks;
    std::lock_guard<std::mutex> guard(mapMutex);
    auto& slot = locks[path];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}

// The file as lines without their line ends, and whether the last line had one. `damaged`: the
// file did not read as the format (its bytes were kept aside); `unsafe`: it did not and no copy
// could be kept, so it must not be overwritten.
struct Document {
    QStringList lines;
    // Defaults to true so that an empty or missing file gets a line end after the first line
    // written to it.
    bool trailingNewline = true;
    bool damaged = false;
    bool unsafe = false;
};

bool SaveWhole(const QString& path, const QByteArray& bytes, QString* error) {
    return SaveFileWhole(path, bytes, error);
}

// --- damaged files ------------------------------------------------------------------------------
// A damaged file is copied aside once per content: every path remembers the content it last
// found damaged, and an identical copy left by an earlier run is not made (nor reported) again.
struct DamageState {
    std::mutex mutex;
    std::function<void(const ProfileDamage&)> handler;
    // Reports found while no handler is set wait here in the order they were found.
    std::vector<ProfileDamage> undelivered;
    std::map<QString, std::pair<size_t, bool>> seen;  // path → (hash of the damaged bytes, copy kept)
};

DamageState& Damage() {
    static DamageState state;
    return state;
}

// Returns the first "<name>.damaged-*" file in the same folder, by name order, whose bytes equal
// `bytes`. The size check avoids reading copies that cannot match.
QString ExistingCopy(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    const QDir dir = info.dir();
    const QStringList copies =
        dir.entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files, QDir::Name);
    for (const QString& name : copies) {
        QFile f(dir.filePath(name));
        if (f.size() == bytes.size() && f.open(QIODevice::ReadOnly) && f.readAll() == bytes)
            return f.fileName();
    }
    return {};
}

QString KeepCopy(const QString& path, const QByteArray& bytes, bool logFailure) {
    // Stamps are to the second, so a second copy within one second becomes "<stamp>-1", then
    // "<stamp>-2", and so on.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 1; QFileInfo::exists(copy); ++n)
        copy = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    QString error;
    if (!SaveWhole(copy, bytes, &error)) {
        // Retries pass false here, so a folder that stays read-only is logged only once.
        if (logFailure) {
            K9_FAIL("cannot keep a copy of the damaged %s: %s", qUtf8Printable(path), qUtf8Printable(error));
        }
        return {};
    }
    return copy;
}

// Checks the bytes just read from `path`; true when they may be rewritten. A copy that could not
// be made is tried again on the next read (the folder may have become writable); the user hears
// of each damaged content once, and again only when its copy is finally kept.
bool GuardDamage(const QString& path, const QByteArray& bytes, bool* damaged) {
    const QString reason = ProfileFormatDamage(bytes);
    *damaged = !reason.isEmpty();
    // Content that reads fine is never recorded or copied.
    if (reason.isEmpty()) return true;
    DamageState& state = Damage();
    const size_t hash = qHash(bytes);
    bool retry = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        auto it = state.seen.find(path);
        if (it != state.seen.end() && it->second.first == hash) {
            // This exact content already has a kept copy, so nothing is logged or reported again.
            if (it->second.second) return true;
            // This content was seen before but no copy could be kept: try again quietly.
            retry = true;
        }
    }
    ProfileDamage report{path, ExistingCopy(path, bytes), reason};
    // A copy found on disk, from this run or an earlier one, means the user has already heard, so
    // no report is sent.
    const bool known = !report.copy.isEmpty();
    if (known) {
        K9_TRACE("%s does not read as a settings file (%s); a copy was kept earlier as %s",
                 qUtf8Printable(path), qUtf8Printable(reason), qUtf8Printable(report.copy));
    } else {
        report.copy = KeepCopy(path, bytes, !retry);
        if (report.copy.isEmpty()) {
            // A retry that fails again stays unsafe without a second log line or report.
            if (retry) return false;
            K9_FAIL("%s does not read as a settings file (%s) and no copy could be kept; it is not rewritten",
                    qUtf8Printable(path), qUtf8Printable(reason));
        } else {
            K9_FAIL("%s does not read as a settings file (%s); its bytes were kept as %s",
                    qUtf8Printable(path), qUtf8Printable(reason), qUtf8Printable(report.copy));
        }
    }
    std::function<void(const ProfileDamage&)> handler;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Recorded even when the copy failed, so the next read of the same bytes counts as a
        // retry.
        state.seen[path] = {hash, !report.copy.isEmpty()};
        if (!known) {
            if (state.handler) {
                handler = state.handler;
            } else {
                state.undelivered.push_back(report);
            }
        }
    }
    // Called outside the damage lock but while the caller still holds the file's path lock.
    // Returns true only when a copy of the bytes exists.
    if (handler) handler(report);
    return !report.copy.isEmpty();
}

// A line of a damaged file as it is read and rewritten: no control characters, no half surrogate
// pairs.
QString Cleaned(const QString& line) {
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            out += c;
            out += line[++i];
        } else if (c.isSurrogate()) {
            out += QChar::ReplacementCharacter;
        } else if (c.unicode() >= 0x20 || c == QLatin1Char('\t')) {
            if (c.unicode() != 0x7F) out += c;
        }
    }
    return out;
}

Document ReadDocument(const QString& path) {
    Document doc;
    QFile file(path);
    // A missing or unreadable file gives an empty document that is neither damaged nor unsafe.
    if (!file.open(QIODevice::ReadOnly)) return doc;
    const QByteArray bytes = file.readAll();
    // The check runs on the raw bytes before decoding. The text is still parsed when damaged; only
    // rewriting is blocked if unsafe.
    doc.unsafe = !GuardDamage(path, bytes, &doc.damaged);
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        const QByteArray body = bytes.mid(2);
        // The count is rounded down, so an odd trailing byte is dropped from the text.
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        text = QString::fromLocal8Bit(bytes);
    }
    // A bare byte-order mark decodes to nothing and gives no lines.
    if (text.isEmpty()) return doc;
    doc.trailingNewline = text.endsWith(QLatin1Char('\n'));
    doc.lines = text.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and an empty last item, which is removed here.
    if (doc.trailingNewline) doc.lines.removeLast();
    for (QString& line : doc.lines) {
        // Removing '\r' lets CRLF and LF files read the same.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // A damaged file's bytes are kept aside; it is read, and rewritten, as clean text.
        if (doc.damaged) line = Cleaned(line);
    }
    // A rewritten damaged file always ends its last line.
    if (doc.damaged) doc.trailingNewline = true;
    return doc;
}

bool WriteDocument(const QString& path, const Document& doc) {
    if (doc.unsafe) {
        K9_FAIL("%s is damaged and no copy of it could be kept; not rewritten", qUtf8Printable(path));
        return false;
    }
    QString text = doc.lines.join(QStringLiteral("\r\n"));
    // An empty document writes only the byte-order mark.
    if (doc.trailingNewline && !doc.lines.isEmpty()) text += QStringLiteral("\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QString error;
    const bool ok = SaveWhole(path, bytes, &error);
    if (!ok) K9_FAIL("cannot write %s: %s", qUtf8Printable(path), qUtf8Printable(error));
    // The outcome and byte count of every write attempt are passed on, whether it succeeded or
    // failed.
    ReportProfileWrite(path, ok, bytes.size(), error);
    return ok;
}

bool SectionName(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return false;
    int end = t.indexOf(QLatin1Char(']'));
    // A header missing its ']' takes the rest of the line, so "[Main" names "Main".
    if (end < 0) end = t.size();
    *name = t.mid(1, end - 1).trimmed();
    return true;
}

bool KeyValue(const QString& line, QString* key, QString* value) {
    const QString t = line.trimmed();
    // Lines starting with ';' are comments.
    if (t.startsWith(QLatin1Char(';'))) return false;
    const int eq = t.indexOf(QLatin1Char('='));
    // A line with no '=' or with '=' first is not an entry. `value` may be null when only the key
    // is needed.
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

// The first header matching `section` wins. Its range runs up to the next header of any name.
// Lines before the first header belong to no section.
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
    // The first matching key in the range wins, and `value` receives that line's value.
    for (int i = r.header + 1; i < r.end; ++i) {
        QString k;
        if (KeyValue(doc.lines[i], &k, value) && Same(k, key)) return i;
    }
    return -1;
}

QString Unquote(const QString& v) {
    // Strips one pair of matching quotes: "\"abc\"" gives abc, while "'x\"" and a lone quote stay
    // unchanged.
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
    // An existing file is left alone whatever its content.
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
    // The default is used only when the key is missing or its value is empty. A non-numeric value
    // such as "abc" gives 0.
    if (!LookUp(m_path, section, key, &value) || value.isEmpty()) return defaultValue;
    int i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == QLatin1Char('+') || value[i] == QLatin1Char('-'))) {
        negative = value[i] == QLatin1Char('-');
        ++i;
    }
    long long result = 0;
    // Parsing stops at the first character that is not an ASCII digit, so "12abc" gives 12. Quotes
    // are not removed, so "\"5\"" gives 0.
    for (; i < value.size() && value[i].isDigit() && value[i].unicode() < 128; ++i) {
        result = result * 10 + (value[i].unicode() - '0');
        if (result > 0xFFFFFFFFLL) result = 0xFFFFFFFFLL;  // wraps like the 32-bit original, no UB
    }
    // "4294967295" and "-1" both give -1. "4294967296" is capped first and also gives -1.
    return static_cast<int>(static_cast<uint32_t>(negative ? -result : result));
}

QString ProfileFile::GetString(const QString& section, const QString& key, const QString& defaultValue,
                               int maxChars) const {
    QString value;
    // The default is returned only when the key is missing. A present but empty value gives an
    // empty string.
    if (!LookUp(m_path, section, key, &value)) return defaultValue.left(maxChars);
    return Unquote(value).left(maxChars);
}

bool ProfileFile::HasKey(const QString& section, const QString& key) const {
    return LookUp(m_path, section, key, nullptr);
}

bool ProfileFile::GetStruct(const QString& section, const QString& key, void* data, size_t size) const {
    QString value;
    if (!LookUp(m_path, section, key, &value)) return false;
    // `data` is written only when decoding succeeds.
    return DecodeStruct(value, data, size);
}

QStringList ProfileFile::Sections() const {
    std::lock_guard<std::mutex> lock(PathLock(m_path));
    QStringList names;
    // Names are in file order and include duplicates.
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
    // Keys keep their case as written and include duplicates. A missing section gives an empty
    // list.
    for (int i = r.header + 1; r.header >= 0 && i < r.end; ++i) {
        QString k;
        if (KeyValue(doc.lines[i], &k, nullptr)) keys << k;
    }
    return keys;
}

namespace {

// A value with a line break would split the entry and corrupt the file on the next read.
bool ValueFits(const QString& section, const QString& key, const QString& value) {
    // An empty section or key is refused without a log line.
    if (section.isEmpty() || key.isEmpty()) return false;
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
        K9_FAIL("refused a value with a line break for [%s] %s", qUtf8Printable(section),
                qUtf8Printable(key));
        return false;
    }
    return true;
}

void SetValue(Document& doc, const QString& section, const QString& key, const QString& value) {
    const QString line = key + QLatin1Char('=') + value;
    const SectionRange r = FindSection(doc, section);
    if (r.header < 0) {
        // A missing section is appended at the end of the file together with the new entry.
        doc.lines << (QLatin1Char('[') + section + QLatin1Char(']')) << line;
        doc.trailingNewline = true;
        return;
    }
    const int at = FindKey(doc, r, key, nullptr);
    if (at >= 0) {
        // An existing entry's whole line is replaced, so its spacing and quotes are not kept.
        doc.lines[at] = line;
        return;
    }
    int insertAt = r.header + 1;
    for (int i = r.header + 1; i < r.end; ++i) {
        // A new key goes after the section's last non-blank line. The blank lines that separate it
        // from the next header stay after it.
        if (!doc.lines[i].trimmed().isEmpty()) insertAt = i + 1;
    }
    doc.lines.insert(insertAt, line);
    // The inserted line became the last line of the file, so it needs a line end.
    if (insertAt == doc.lines.size() - 1) doc.trailingNewline = true;
}

// False when there was nothing to remove.
bool RemoveKey(Document& doc, const QString& section, const QString& key) {
    const int at = FindKey(doc, FindSection(doc, section), key, nullptr);
    if (at < 0) return false;
    // Only the first matching line is removed; a duplicate further down stays.
    doc.lines.removeAt(at);
    return true;
}

bool RemoveSection(Document& doc, const QString& section) {
    const SectionRange r = FindSection(doc, section);
    if (r.header < 0) return false;
    // Removes the header and everything up to the next header, including comments and blank lines.
    doc.lines.erase(doc.lines.begin() + r.header, doc.lines.begin() + r.end);
    return true;
}

}  // namespace

bool ProfileFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // Validation happens before the lock. The read, edit and write then all happen under the path
    // lock, so two writers in this process never lose each other's changes.
    if (m_path.isEmpty() || !ValueFits(section, key, value)) return false;
    std::lock_guard<std::mutex> lock(PathLock(m_path));
    Document doc = ReadDocument(m_path);
    SetValue(doc, section, key, value);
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
    // Nothing to remove counts as success and leaves the file untouched.
    if (!RemoveKey(doc, section, key)) return true;
    return WriteDocument(m_path, doc);
}

bool ProfileFile::DeleteSection(const QString& section) {
    if (m_path.isEmpty()) return false;
    std::lock_guard<std::mutex> lock(PathLock(m_path));
    Document doc = ReadDocument(m_path);
    // A missing section counts as success without writing.
    if (!RemoveSection(doc, section)) return true;
    return WriteDocument(m_path, doc);
}

ProfileFile::Change ProfileFile::Change::Set(QString section, QString key, QString value) {
    return {Kind::kSet, std::move(section), std::move(key), std::move(value)};
}

ProfileFile::Change ProfileFile::Change::SetInt(QString section, QString key, long value) {
    return Set(std::move(section), std::move(key), QString::number(value));
}

ProfileFile::Change ProfileFile::Change::SetStruct(QString section, QString key, const void* data,
                                                   size_t size) {
    return Set(std::move(section), std::move(key), EncodeStruct(data, size));
}

ProfileFile::Change ProfileFile::Change::RemoveSection(QString section) {
    // Key and value stay empty; only the section is used.
    return {Kind::kDeleteSection, std::move(section), {}, {}};
}

bool ProfileFile::Apply(const std::vector<Change>& changes) {
    if (m_path.isEmpty()) return false;
    for (const Change& c : changes) {
        // Every value is checked before anything changes, so one bad value leaves the file
        // untouched.
        if (c.kind == Change::Kind::kSet && !ValueFits(c.section, c.key, c.value)) return false;
    }
    std::lock_guard<std::mutex> lock(PathLock(m_path));
    Document doc = ReadDocument(m_path);
    // Changes apply in order to a single read, so a Set followed by a RemoveSection of the same
    // section leaves nothing. An empty list still rewrites the file in UTF-16LE.
    for (const Change& c : changes) {
        switch (c.kind) {
            case Change::Kind::kSet:
                SetValue(doc, c.section, c.key, c.value);
                break;
            case Change::Kind::kDeleteSection:
                // Removing a section that is not there has no effect.
                RemoveSection(doc, c.section);
                break;
        }
    }
    return WriteDocument(m_path, doc);
}

// The first failed check decides the reason. An empty file and a bare "FF FE" pass, while "a=1"
// with no line end fails as cut short.
QString ProfileFormatDamage(const QByteArray& bytes) {
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        const qsizetype body = bytes.size() - 2;
        // A 5-byte file has a 3-byte body after the mark, which is odd.
        if (body % 2 != 0) return QStringLiteral("odd UTF-16 byte count");
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), body / 2);
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
            } else if (text[i].isSurrogate()) {
                return QStringLiteral("broken UTF-16 surrogate");
            }
        }
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder(bytes.mid(3));
        // hasError reports any invalid UTF-8 sequence met while decoding.
        if (decoder.hasError()) return QStringLiteral("undecodable UTF-8");
    } else {
        // ANSI text of any code page, as Windows reads a file without a mark; binary bytes are not.
        for (char c : bytes) {
            const auto u = static_cast<uint8_t>(c);
            if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F)
                return QStringLiteral("not UTF-16LE text");
        }
        // Latin-1 is used only for the checks below. Since controls are already refused in this
        // branch, here only the last-line check can fail.
        text = QString::fromLatin1(bytes);
    }
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F)
            return QStringLiteral("control characters");
    }
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) return QStringLiteral("last line cut short");
    return {};
}

void SetProfileDamageHandler(std::function<void(const ProfileDamage&)> handler) {
    DamageState& state = Damage();
    std::vector<ProfileDamage> pending;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // The handler is copied under the lock. Clearing it leaves queued reports waiting for the
        // next handler.
        state.handler = handler;
        if (handler) pending.swap(state.undelivered);
    }
    // Queued reports go out in the order found, outside the lock.
    for (const ProfileDamage& report : pending) handler(report);
}

QString ProfileFile::EncodeStruct(const void* data, size_t size) {
    static const char kHex[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(data);
    QString text;
    text.reserve(static_cast<qsizetype>(size * 2 + 2));
    // The last byte is the sum of all bytes mod 256. For example, {0x01, 0xFF} encodes as "01FF"
    // plus "00". An empty struct encodes as "00".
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
    // The length must be exactly two hex digits per byte plus two for the checksum.
    if (static_cast<size_t>(text.size()) != size * 2 + 2) return false;
    auto nibble = [](QChar c) -> int {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9') return u - '0';
        if (u >= 'A' && u <= 'F') return u - 'A' + 10;
        // Lower-case hex is accepted even though EncodeStruct writes upper case.
        if (u >= 'a' && u <= 'f') return u - 'a' + 10;
        return -1;
    };
    // Decoding goes into a scratch buffer so that `data` is untouched on failure. Its extra byte
    // holds the checksum.
    QByteArray bytes(static_cast<qsizetype>(size + 1), '\0');
    uint8_t sum = 0;
    for (size_t i = 0; i <= size; ++i) {
        const int hi = nibble(text[static_cast<qsizetype>(2 * i)]);
        const int lo = nibble(text[static_cast<qsizetype>(2 * i + 1)]);
        if (hi < 0 || lo < 0) return false;
        bytes[static_cast<qsizetype>(i)] = static_cast<char>(hi * 16 + lo);
        if (i < size)
            sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(bytes[static_cast<qsizetype>(i)]));
    }
    // "01FF00" decodes for size 2, while "01FF01" fails here.
    if (static_cast<uint8_t>(bytes[static_cast<qsizetype>(size)]) != sum) return false;
    std::memcpy(data, bytes.constData(), size);
    return true;
}

}  // namespace k9
