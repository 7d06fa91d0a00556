#pragma once
// A ZIP archive read from a memory block with minizip. Entry lookup ignores case. Not thread-safe.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace k9 {

class CMemoryZip {
  public:
    enum class Result { kOk, kNotFound, kTooLarge, kExtractFailed };

    // The bytes are not copied and must outlive the object.
    CMemoryZip(const char* data, int64_t size);
    ~CMemoryZip();
    CMemoryZip(const CMemoryZip&) = delete;
    CMemoryZip& operator=(const CMemoryZip&) = delete;

    bool IsOpen() const { return m_zip != nullptr; }
    // Extracts the entry named `name` (ignoring case) into `out`, followed by two zero bytes.
    // kTooLarge when its declared size exceeds maxBytes (nothing is allocated then); kExtractFailed
    // for a damaged entry (short data or a wrong checksum).
    Result Extract(const QString& name, int64_t maxBytes, QByteArray* out, int* size);

    // The read position over the memory block (used by the archive's I/O functions).
    struct Stream {
        const char* data;
        uint64_t size;
        uint64_t pos;
    };

  private:
    Stream m_stream;
    void* m_zip = nullptr;
};

}  // namespace k9
