// Ogg Vorbis decoding over libvorbisfile, reading through the kit's own byte sources.

#include <vorbis/vorbisfile.h>
#include <cstring>
#include "Platform/AudioKit/KitInternal.h"

namespace FMOD
{
namespace kit
{
namespace
{
class VorbisDecoder : public Decoder
{
public:
    explicit VorbisDecoder(ByteSource* source) : m_Source(source) {}
    ~VorbisDecoder() override
    {
        if (m_Open)
            ov_clear(&m_File);
        DestroySource(m_Source);
    }

    RESULT Open()
    {
        ov_callbacks callbacks;
        callbacks.read_func = &ReadCallback;
        callbacks.seek_func = &SeekCallback;
        callbacks.close_func = nullptr;
        callbacks.tell_func = &TellCallback;
        int opened = ov_open_callbacks(this, &m_File, nullptr, 0, callbacks);
        if (opened != 0)
            return m_NotReady ? ERR_NOTREADY : (opened == OV_ENOTVORBIS || opened == OV_EVERSION ? ERR_FORMAT : ERR_FILE_BAD);
        m_Open = true;
        vorbis_info* info = ov_info(&m_File, -1);
        if (!info || info->channels < 1 || info->rate < 1 || info->rate > 1000000)
            return ERR_FILE_BAD;
        if (info->channels > 8)
            return ERR_FORMAT;
        channels = info->channels;
        rate = static_cast<int>(info->rate);
        ogg_int64_t total = ov_seekable(&m_File) ? ov_pcm_total(&m_File, -1) : OV_EINVAL;
        length = total > 0 ? static_cast<uint64_t>(total) : 0;
        return OK;
    }

    RESULT Decode(float* out, unsigned int frames, unsigned int* decoded) override
    {
        *decoded = 0;
        int holes = 0;
        while (*decoded < frames)
        {
            m_NotReady = false;
            float** pcm = nullptr;
            long got = ov_read_float(&m_File, &pcm, static_cast<int>(frames - *decoded), &m_Section);
            if (got == OV_HOLE && ++holes < 64)
                continue; // a gap in the data: decoding goes on after it
            if (got <= 0)
            {
                if (m_NotReady)
                    return ERR_NOTREADY;
                return ERR_FILE_EOF; // the end, or data past which nothing decodes
            }
            vorbis_info* info = ov_info(&m_File, -1);
            if (!info || info->channels != channels)
                return ERR_FILE_EOF; // a chained stream of another layout ends the sound
            float* dst = out + size_t(*decoded) * channels;
            if (channels == 1)
                std::memcpy(dst, pcm[0], sizeof(float) * size_t(got));
            else if (channels == 2)
            {
                const float* left = pcm[0];
                const float* right = pcm[1];
                for (long f = 0; f < got; ++f)
                {
                    dst[2 * f] = left[f];
                    dst[2 * f + 1] = right[f];
                }
            }
            else
                for (long f = 0; f < got; ++f)
                    for (int c = 0; c < channels; ++c)
                        *dst++ = pcm[c][f];
            *decoded += static_cast<unsigned int>(got);
        }
        return OK;
    }

    RESULT Seek(uint64_t frame) override
    {
        if (frame == 0 && !ov_seekable(&m_File))
            return ERR_CODEC_SEEK;
        return ov_pcm_seek(&m_File, static_cast<ogg_int64_t>(frame)) == 0 ? OK : ERR_CODEC_SEEK;
    }

private:
    static size_t ReadCallback(void* buffer, size_t size, size_t count, void* self)
    {
        VorbisDecoder* decoder = static_cast<VorbisDecoder*>(self);
        size_t bytes = size * count;
        if (bytes > 0x40000000)
            bytes = 0x40000000;
        unsigned int read = 0;
        RESULT result = decoder->m_Source->Read(buffer, static_cast<unsigned int>(bytes), &read);
        if (result == ERR_NOTREADY)
            decoder->m_NotReady = true;
        return size ? read / size : 0;
    }
    static int SeekCallback(void* self, ogg_int64_t offset, int whence)
    {
        VorbisDecoder* decoder = static_cast<VorbisDecoder*>(self);
        ByteSource* source = decoder->m_Source;
        ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? source->Tell() : source->Size();
        if (whence == SEEK_END && source->Size() == 0)
            return -1; // a source of unknown size does not seek
        ogg_int64_t target = base + offset;
        if (target < 0 || target > 0xFFFFFFFFll)
            return -1;
        return source->Seek(static_cast<unsigned int>(target)) == OK ? 0 : -1;
    }
    static long TellCallback(void* self) { return static_cast<long>(static_cast<VorbisDecoder*>(self)->m_Source->Tell()); }

    ByteSource* m_Source;
    OggVorbis_File m_File;
    bool m_Open = false;
    bool m_NotReady = false;
    int m_Section = 0;
};
} // namespace

Decoder* CreateVorbisDecoder(ByteSource* source, RESULT* result)
{
    VorbisDecoder* decoder = New<VorbisDecoder>(MEMORY_STREAM_FILE, source);
    if (!decoder)
    {
        DestroySource(source);
        *result = ERR_MEMORY;
        return nullptr;
    }
    *result = decoder->Open();
    if (*result != OK)
    {
        DestroyDecoder(decoder);
        return nullptr;
    }
    return decoder;
}
} // namespace kit
} // namespace FMOD
