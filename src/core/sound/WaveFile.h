#pragma once
// CWaveFile: the PCM WAV files the sound loader writes and reads back. The header written is the
// classic 44 bytes (RIFF, fmt of 16 bytes, data). Reading walks the chunks, never past the file:
// a size field that runs beyond the data is treated as a missing chunk, so a file that lies about
// its sizes is refused rather than read out of bounds. Only PCM with 1 or 2 channels of 8, 16 or
// 32 bits is accepted.
// Not thread-safe; one owner at a time.

#include <QFile>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

namespace k9 {

struct WaveFormat {
    uint16_t formatTag = 1;  // PCM
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;

    // A PCM format with the derived fields (block align, average bytes per second) filled in.
    static WaveFormat Pcm(int channels, int rate, int bits);
};

constexpr int kWaveHeaderSize = 44;

// The 44-byte header for `dataSize` bytes of samples (RIFF size = dataSize + 36).
std::array<uint8_t, kWaveHeaderSize> MakeWaveHeader(const WaveFormat& format, uint32_t dataSize);

// Where the samples of a parsed WAV image are.
struct WaveLayout {
    WaveFormat format;
    size_t dataOffset = 0;
    uint32_t dataSize = 0;
};

// Parses a whole WAV image of `size` bytes. False for anything that is not a RIFF/WAVE image
// holding "fmt " and "data" chunks inside the buffer with a supported PCM format.
bool ParseWave(const uint8_t* data, size_t size, WaveLayout* layout);

class CWaveFile {
  public:
    CWaveFile() = default;
    virtual ~CWaveFile();
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // Opens `path`: a non-empty file is mapped and parsed (false when it is not a supported WAV);
    // a missing or empty file is created with a header for `format` and opened for writing.
    // A second Open on an open object succeeds at once.
    bool Open(const QString& path, const WaveFormat& format = {});
    // When writing: patches the RIFF and data sizes. Unmaps and closes. Safe when not open.
    void Close();

    bool IsOpen() const { return m_valid; }
    bool IsWriting() const { return m_writing; }
    const WaveFormat& Format() const { return m_format; }
    // The samples of a file opened for reading (null otherwise).
    const uint8_t* Data() const { return m_samples; }
    uint32_t DataSize() const { return m_dataSize; }
    uint32_t HeaderSize() const { return m_headerSize; }

    // Appends samples to a file opened for writing. False when not writing or the write failed.
    bool Write(const void* data, size_t size);

  private:
    QFile m_file;
    uchar* m_view = nullptr;
    const uint8_t* m_samples = nullptr;
    WaveFormat m_format;
    uint32_t m_dataSize = 0;
    uint32_t m_headerSize = 0;
    bool m_writing = false;
    bool m_valid = false;
};

}  // namespace k9
