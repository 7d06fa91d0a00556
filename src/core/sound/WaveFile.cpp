/*
 * Reads and writes RIFF/WAVE PCM files. ParseWave walks a buffer's chunks to find `fmt ` and
 * `data`, and it accepts only format tag 1 with 1 or 2 channels and 8, 16 or 32 bits.
 * CWaveFile::Open either maps an existing file and points m_samples into its data chunk, or writes
 * a 44-byte header into an empty writable file and switches to writing. Write appends raw bytes
 * and counts them. Close writes the two size fields from that count, then unmaps and resets the
 * object so it can be opened again.
 */
#include "core/sound/WaveFile.h"

#include <cstring>
#include <limits>

#include "core/base/Log.h"

namespace k9 {

namespace {

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

struct Chunk {
    size_t body = 0;
    uint32_t size = 0;
};

// Walks the chunks of [begin, end) for `id`. A chunk whose declared size runs past `end` ends the
// walk: nothing after it can be located reliably.
bool FindChunk(const uint8_t* data, size_t begin, size_t end, const char* id, Chunk* found) {
    size_t at = begin;
    // The check on `size` bounds each body by the bytes left after its 8-byte header. For example,
    // with `at` = 12 and `end` = 100, a body may be at most 80 bytes.
    while (at < end && end - at >= 8) {
        const uint32_t size = Le32(data + at + 4);
        if (size > end - at - 8) return false;
        if (std::memcmp(data + at, id, 4) == 0) {
            *found = {at + 8, size};
            return true;
        }
        // Odd-sized chunks take one pad byte, so a 17-byte body occupies 8 + 18 bytes.
        const size_t padded = size_t(size) + (size & 1u);
        if (padded > end - at - 8) return false;
        at += 8 + padded;
    }
    return false;
}

bool SupportedPcm(const WaveFormat& f) {
    return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 32) && f.samplesPerSec > 0;
}

}  // namespace

WaveFormat WaveFormat::Pcm(int channels, int rate, int bits) {
    WaveFormat f;
    f.channels = uint16_t(channels);
    f.samplesPerSec = uint32_t(rate);
    f.bitsPerSample = uint16_t(bits);
    // Derived, not given. For example, 2 channels at 16 bits give a block align of 4 and, at 48000
    // Hz, 192000 bytes per second.
    f.blockAlign = uint16_t(channels * bits / 8);
    f.avgBytesPerSec = uint32_t(rate) * f.blockAlign;
    return f;
}

std::array<uint8_t, kWaveHeaderSize> MakeWaveHeader(const WaveFormat& format, uint32_t dataSize) {
    std::array<uint8_t, kWaveHeaderSize> h{};
    std::memcpy(&h[0], "RIFF", 4);
    // The RIFF size counts everything after its own field: "WAVE" (4), the fmt chunk (24) and the
    // data chunk header (8), which is 36 bytes, plus the samples.
    Put32(&h[4], dataSize + 36);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    Put32(&h[16], 16);
    Put16(&h[20], format.formatTag);
    Put16(&h[22], format.channels);
    Put32(&h[24], format.samplesPerSec);
    Put32(&h[28], format.samplesPerSec * format.bitsPerSample * format.channels / 8);
    Put16(&h[32], uint16_t(format.channels * format.bitsPerSample / 8));
    Put16(&h[34], format.bitsPerSample);
    std::memcpy(&h[36], "data", 4);
    Put32(&h[40], dataSize);
    return h;
}

bool ParseWave(const uint8_t* data, size_t size, WaveLayout* layout) {
    Chunk riff;
    // RIFF must be the very first chunk, with its body at offset 8.
    if (data == nullptr || !FindChunk(data, 0, size, "RIFF", &riff) || riff.body != 8) return false;
    if (riff.size < 4 || std::memcmp(data + riff.body, "WAVE", 4) != 0) return false;
    // FindChunk has already bounded `riff.size` by the buffer, so the inner walks stay inside it.
    const size_t end = riff.body + riff.size;
    Chunk fmt, samples;
    // A fmt body under 16 bytes could not hold the six fields read below.
    if (!FindChunk(data, riff.body + 4, end, "fmt ", &fmt) || fmt.size < 16) return false;
    // Both searches start after "WAVE", so `data` may come before or after `fmt `.
    if (!FindChunk(data, riff.body + 4, end, "data", &samples)) return false;
    const uint8_t* f = data + fmt.body;
    WaveFormat format;
    format.formatTag = Le16(f);
    format.channels = Le16(f + 2);
    format.samplesPerSec = Le32(f + 4);
    format.avgBytesPerSec = Le32(f + 8);
    format.blockAlign = Le16(f + 12);
    format.bitsPerSample = Le16(f + 14);
    if (!SupportedPcm(format)) return false;
    layout->format = format;
    layout->dataOffset = samples.body;
    layout->dataSize = samples.size;
    return true;
}

CWaveFile::~CWaveFile() { Close(); }

bool CWaveFile::Open(const QString& path, const WaveFormat& format) {
    // An object that is already open returns true without reopening, whatever `path` is.
    if (m_valid) return true;
    m_file.setFileName(path);
    // The read-only fallback still lets a read-only file be read; an empty read-only file is
    // refused below.
    if (!m_file.open(QIODevice::ReadWrite) && !m_file.open(QIODevice::ReadOnly)) {
        K9_FAIL("cannot open %s: %s", qUtf8Printable(path), qUtf8Printable(m_file.errorString()));
        return false;
    }
    const qint64 size = m_file.size();
    // An empty file is treated as a new one; only this branch uses `format`.
    if (size == 0) {
        if (!m_file.isWritable() || !SupportedPcm(format)) {
            m_file.close();
            return false;
        }
        const auto header = MakeWaveHeader(format, 0);
        if (m_file.write(reinterpret_cast<const char*>(header.data()), kWaveHeaderSize) != kWaveHeaderSize) {
            m_file.close();
            return false;
        }
        m_format = format;
        m_headerSize = kWaveHeaderSize;
        m_dataSize = 0;
        m_writing = true;
        m_valid = true;
        return true;
    }
    // The mapping stays in use, and m_samples points into it, until Close unmaps it.
    m_view = size > 0 ? m_file.map(0, size) : nullptr;
    WaveLayout layout;
    if (m_view == nullptr || !ParseWave(m_view, size_t(size), &layout)) {
        K9_FAIL("%s is not a PCM WAV file of 1 or 2 channels and 8, 16 or 32 bits", qUtf8Printable(path));
        Close();
        return false;
    }
    m_format = layout.format;
    m_samples = m_view + layout.dataOffset;
    m_dataSize = layout.dataSize;
    // This is the data chunk's body offset, which exceeds 44 when other chunks come before it.
    m_headerSize = uint32_t(layout.dataOffset);
    m_valid = true;
    return true;
}

bool CWaveFile::Write(const void* data, size_t size) {
    if (!m_writing) return false;
    // Keeps `m_dataSize + 36` within 32 bits, so the RIFF size that Close writes cannot wrap.
    if (size > std::numeric_limits<uint32_t>::max() - 36 - m_dataSize) return false;
    if (m_file.write(static_cast<const char*>(data), qint64(size)) != qint64(size)) return false;
    m_dataSize += uint32_t(size);
    return true;
}

void CWaveFile::Close() {
    if (m_writing) {
        uint8_t size[4];
        Put32(size, m_dataSize + 36);
        // Offsets 4 and 40 match the header written by Open. The second field is not written when
        // the first one failed.
        const bool ok = m_file.seek(4) && m_file.write(reinterpret_cast<const char*>(size), 4) == 4;
        Put32(size, m_dataSize);
        if (!ok || !m_file.seek(40) || m_file.write(reinterpret_cast<const char*>(size), 4) != 4) {
            K9_FAIL("cannot finish the header of %s", qUtf8Printable(m_file.fileName()));
        }
    }
    if (m_view != nullptr) m_file.unmap(m_view);
    m_view = nullptr;
    m_samples = nullptr;
    if (m_file.isOpen()) m_file.close();
    m_writing = false;
    m_valid = false;
    m_dataSize = 0;
    m_headerSize = 0;
}

}  // namespace k9
