/*
 * Decodes an in-memory MP3 with libmad, one frame at a time as sound is requested. Load indexes
 * each frame's byte offset and first sample with a pass that reads headers only. StartAt builds a
 * fresh decoder at a frame, starting one frame early to refill the Layer III bit reservoir.
 * DecodeNext synthesizes one frame per call and converts it to interleaved 16-bit stereo. StartAt
 * reads the frame index, so Load must have succeeded first.
 */
#include "platform/Mp3Stream.h"

#include <mad.h>

#include <QCoreApplication>
#include <algorithm>

namespace k9 {

struct Mp3Stream::Decoder {
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
};

namespace {

// Length of an ID3v2 tag at the start of the data (0 when there is none).
size_t Id3v2Length(const QByteArray& data) {
    // An ID3v2 header is 10 bytes, and bytes 6–9 hold a sync-safe size.
    if (data.size() < 10 || !data.startsWith("ID3")) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    // A set high bit means the size is not sync-safe, so the data is treated as having no tag.
    if ((p[6] | p[7] | p[8] | p[9]) & 0x80) return 0;
    // Each byte supplies 7 bits: 00 00 02 01 gives (2 << 7) | 1 = 257, then 267 once the header is
    // added.
    size_t size = (size_t(p[6]) << 21) | (size_t(p[7]) << 14) | (size_t(p[8]) << 7) | size_t(p[9]);
    size += 10;
    if (p[5] & 0x10) size += 10;  // footer
    // Clamped so the skip never passes the end of the data.
    return std::min(size, size_t(data.size()));
}

int16_t ToS16(mad_fixed_t sample) {
    // Rounds to the nearest 16-bit step, clips to [-1, 1) and shifts. With libmad's 28 fraction
    // bits it adds 1 << 12 and shifts by 13.
    sample += (1L << (MAD_F_FRACBITS - 16));
    if (sample >= MAD_F_ONE)
        sample = MAD_F_ONE - 1;
    else if (sample < -MAD_F_ONE)
        sample = -MAD_F_ONE;
    return int16_t(sample >> (MAD_F_FRACBITS + 1 - 16));
}

}  // namespace

Mp3Stream::Mp3Stream() = default;

Mp3Stream::~Mp3Stream() { FreeDecoder(); }

void Mp3Stream::FreeDecoder() {
    if (!m_decoder) return;
    mad_synth_finish(&m_decoder->synth);
    mad_frame_finish(&m_decoder->frame);
    mad_stream_finish(&m_decoder->stream);
    delete m_decoder;
    m_decoder = nullptr;
}

bool Mp3Stream::Load(QByteArray data, QString& error) {
    // Everything is reset first, so a failed Load leaves no decoder and DecodeNext returns false.
    FreeDecoder();
    m_frames.clear();
    m_totalSamples = 0;
    m_sampleRate = m_channels = 0;
    if (data.isEmpty()) {
        error = QCoreApplication::translate("Mp3Stream", "音频数据为空");
        return false;
    }
    const qsizetype payload = data.size();
    m_data = std::move(data);
    // libmad needs zeroed guard bytes after the data to decode the last frame.
    m_data.append(QByteArray(MAD_BUFFER_GUARD, '\0'));
    const auto* base = reinterpret_cast<const unsigned char*>(m_data.constData());

    mad_stream stream;
    mad_header header;
    mad_stream_init(&stream);
    mad_header_init(&header);
    mad_stream_buffer(&stream, base, m_data.size());
    // Skipping the tag keeps its bytes from being scanned for sync words.
    mad_stream_skip(&stream, Id3v2Length(m_data));
    while (true) {
        if (mad_header_decode(&header, &stream) != 0) {
            // A recoverable error means sync was lost, so scanning continues from the next
            // position.
            if (MAD_RECOVERABLE(stream.error)) continue;
            break;
        }
        // A header found in the guard bytes is not a real frame and ends the scan.
        if (stream.this_frame >= base + payload) break;
        if (m_frames.empty()) {
            m_sampleRate = int(header.samplerate);
            m_channels = MAD_NCHANNELS(&header);
        } else if (int(header.samplerate) != m_sampleRate) {
            // A frame whose sample rate differs from the first is left out of the index.
            continue;  // a stray sync word inside other data
        }
        m_frames.push_back({uint32_t(stream.this_frame - base), m_totalSamples});
        // 32 × subband samples is the number of samples per channel in the frame, e.g. 32 × 36 =
        // 1152 for Layer III.
        m_totalSamples += 32 * MAD_NSBSAMPLES(&header);
    }
    mad_header_finish(&header);
    mad_stream_finish(&stream);
    if (m_frames.empty() || m_sampleRate <= 0) {
        m_data.clear();
        error = QCoreApplication::translate("Mp3Stream", "不是有效的MP3音频");
        return false;
    }
    StartAt(0);
    return true;
}

void Mp3Stream::StartAt(size_t frameIndex) {
    FreeDecoder();
    m_decoder = new Decoder;
    mad_stream_init(&m_decoder->stream);
    mad_frame_init(&m_decoder->frame);
    mad_synth_init(&m_decoder->synth);
    // Layer III frames may borrow bits from the one before: start a frame early and drop its sound.
    const size_t start = frameIndex > 0 ? frameIndex - 1 : 0;
    // This is 1 for any frame after the first and 0 for frame 0.
    m_discardFrames = int(frameIndex - start);
    const auto* base = reinterpret_cast<const unsigned char*>(m_data.constData());
    mad_stream_buffer(&m_decoder->stream, base + m_frames[start].offset,
                      m_data.size() - m_frames[start].offset);
    m_currentSample = frameIndex < m_frames.size() ? m_frames[frameIndex].startSample : m_totalSamples;
}

uint64_t Mp3Stream::SeekToSample(uint64_t sample) {
    if (m_frames.empty()) return 0;
    // upper_bound finds the first frame that starts after `sample`, and the frame before it holds
    // the sample. With starts 0, 1152 and 2304, sample 1500 selects index 1 and returns 1152, not
    // 1500.
    auto it = std::upper_bound(m_frames.begin(), m_frames.end(), sample,
                               [](uint64_t s, const Frame& f) { return s < f.startSample; });
    const size_t index = it == m_frames.begin() ? 0 : size_t(it - m_frames.begin()) - 1;
    StartAt(index);
    return m_currentSample;
}

bool Mp3Stream::DecodeNext(std::vector<int16_t>& out) {
    if (!m_decoder) return false;
    while (true) {
        if (mad_frame_decode(&m_decoder->frame, &m_decoder->stream) != 0) {
            if (MAD_RECOVERABLE(m_decoder->stream.error)) {
                // The pre-roll frame can fail with BADDATAPTR because its reservoir lies before
                // the buffer start. That failure counts as the frame being discarded.
                if (m_discardFrames > 0 && m_decoder->stream.error == MAD_ERROR_BADDATAPTR) --m_discardFrames;
                continue;
            }
            return false;  // end of the data
        }
        const auto* base = reinterpret_cast<const unsigned char*>(m_data.constData());
        // A frame beginning in the guard bytes marks the end of the data.
        if (m_decoder->stream.this_frame >= base + m_data.size() - MAD_BUFFER_GUARD) return false;
        mad_synth_frame(&m_decoder->synth, &m_decoder->frame);
        if (m_discardFrames > 0) {
            --m_discardFrames;
            continue;
        }
        const mad_pcm& pcm = m_decoder->synth.pcm;
        const bool stereo = pcm.channels > 1;
        const size_t first = out.size();
        // Every output sample takes two slots; for mono the left channel is written to both.
        out.resize(first + size_t(pcm.length) * 2);
        for (unsigned i = 0; i < pcm.length; ++i) {
            out[first + 2 * i] = ToS16(pcm.samples[0][i]);
            out[first + 2 * i + 1] = ToS16(pcm.samples[stereo ? 1 : 0][i]);
        }
        m_currentSample += pcm.length;
        return true;
    }
}

}  // namespace k9
