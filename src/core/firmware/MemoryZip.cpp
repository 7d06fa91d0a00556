/*
 * Lets minizip read an archive straight from a memory block. The constructor hands unzOpen2_64 a
 * set of I/O callbacks whose stream is the object's own read position. Extract then locates one
 * entry, checks its declared size and reads it whole. The callbacks only read, and the destructor
 * closes the archive handle.
 */
#include "core/firmware/MemoryZip.h"

#include <unzip.h>

#include <cstring>

namespace k9 {

namespace {

using MemStream = CMemoryZip::Stream;

// The opaque pointer is m_stream, so the stream every other callback receives is the read position
// itself; the file name is ignored.
voidpf OpenMem(voidpf opaque, const void*, int) { return opaque; }

uLong ReadMem(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<MemStream*>(stream);
    // A read past the end returns 0 bytes instead of failing, and a request for 100 bytes with 30
    // left copies 30.
    const uint64_t left = s->pos < s->size ? s->size - s->pos : 0;
    const uLong n = static_cast<uLong>(size < left ? size : left);
    if (n) std::memcpy(buf, s->data + s->pos, n);
    s->pos += n;
    return n;
}

uLong WriteMem(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellMem(voidpf, voidpf stream) { return static_cast<MemStream*>(stream)->pos; }

long SeekMem(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<MemStream*>(stream);
    uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = s->pos;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = s->size;
            break;
        case ZLIB_FILEFUNC_SEEK_SET:
            base = 0;
            break;
        default:
            return -1;
    }
    // Rejects unsigned wrap-around and any target past the end; seeking exactly to the end is
    // allowed.
    const uint64_t target = base + offset;
    if (target < base || target > s->size) return -1;
    s->pos = target;
    return 0;
}

int CloseMem(voidpf, voidpf) { return 0; }
int ErrorMem(voidpf, voidpf) { return 0; }

}  // namespace

CMemoryZip::CMemoryZip(const char* data, int64_t size)
    : m_stream{data, static_cast<uint64_t>(size < 0 ? 0 : size), 0} {
    // A null or empty block leaves m_zip null, so IsOpen is false and Extract reports kNotFound.
    if (!data || size <= 0) return;
    zlib_filefunc64_def funcs{};
    funcs.zopen64_file = &OpenMem;
    funcs.zread_file = &ReadMem;
    funcs.zwrite_file = &WriteMem;
    funcs.ztell64_file = &TellMem;
    funcs.zseek64_file = &SeekMem;
    funcs.zclose_file = &CloseMem;
    funcs.zerror_file = &ErrorMem;
    funcs.opaque = &m_stream;
    m_zip = unzOpen2_64("memory", &funcs);
}

CMemoryZip::~CMemoryZip() {
    if (m_zip) unzClose(static_cast<unzFile>(m_zip));
}

CMemoryZip::Result CMemoryZip::Extract(const QString& name, int64_t maxBytes, QByteArray* out, int* size) {
    out->clear();
    *size = 0;
    auto* zip = static_cast<unzFile>(m_zip);
    if (!zip) return Result::kNotFound;
    const QByteArray utf8 = name.toUtf8();
    if (unzLocateFile(zip, utf8.constData(), 2) != UNZ_OK) return Result::kNotFound;  // 2: ignore case
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return Result::kExtractFailed;
    }
    // The declared size is checked before anything is allocated, so an oversized entry is refused
    // without allocating it.
    if (info.uncompressed_size > static_cast<ZPOS64_T>(maxBytes)) return Result::kTooLarge;
    const int length = static_cast<int>(info.uncompressed_size);
    if (unzOpenCurrentFile(zip) != UNZ_OK) return Result::kExtractFailed;
    // Two extra zero bytes follow the data in the buffer; *size reports only the entry's own
    // length.
    QByteArray data(length + 2, '\0');
    const int read = length > 0 ? unzReadCurrentFile(zip, data.data(), static_cast<unsigned>(length)) : 0;
    // One more byte must not be there: the entry holds exactly what it declared.
    char extra = 0;
    // Reading one byte beyond the declared length must return 0, which means the entry has ended.
    const int more = read == length ? unzReadCurrentFile(zip, &extra, 1) : 0;
    // Closing the entry after a full read is where minizip reports a checksum mismatch, so its
    // result counts.
    const int closed = unzCloseCurrentFile(zip);
    if (read != length || more != 0 || closed != UNZ_OK) return Result::kExtractFailed;
    *out = std::move(data);
    *size = length;
    return Result::kOk;
}

}  // namespace k9
