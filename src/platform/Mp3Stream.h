#pragma once
// An MP3 held in memory, decoded frame by frame with libmad as a player asks for sound (never decoded
// whole). Load() walks the frame headers once to learn the format, the length and where each frame
// starts, so seeking is a jump to a frame. Output is always 16-bit stereo (mono is doubled), so a
// player can apply a volume per channel. Not thread-safe; the player serialises its calls.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace k9 {

class Mp3Stream {
  public:
    Mp3Stream();
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // Takes the whole MP3; false with `error` set when it holds no decodable frame.
    bool Load(QByteArray data, QString& error);

    int SampleRate() const { return m_sampleRate; }
    int Channels() const { return m_channels; }
    uint64_t TotalSamples() const { return m_totalSamples; }  // per channel
    uint64_t CurrentSample() const { return m_currentSample; }

    // Positions decoding at the frame holding `sample`; returns the sample decoding resumes at.
    uint64_t SeekToSample(uint64_t sample);
    // Appends the next frame as interleaved stereo samples; false at the end of the data.
    bool DecodeNext(std::vector<int16_t>& out);

  private:
    struct Frame {
        uint32_t offset;
        uint64_t startSample;
    };
    void StartAt(size_t frameIndex);
    void FreeDecoder();

    QByteArray m_data;  // with libmad's zero guard bytes at the end
    std::vector<Frame> m_frames;
    int m_sampleRate = 0;
    int m_channels = 0;
    uint64_t m_totalSamples = 0;
    uint64_t m_currentSample = 0;
    int m_discardFrames = 0;  // frames decoded only to refill the bit reservoir after a seek
    struct Decoder;
    Decoder* m_decoder = nullptr;
};

}  // namespace k9
