#include "Platform/AudioKit/Tests/VorbisEncoder.h"

#include <cstdlib>
#include <vorbis/vorbisenc.h>

namespace kittest
{
namespace
{
void Append(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}
} // namespace

std::vector<uint8_t> EncodeVorbis(const std::vector<float>& interleaved, int channels, int rate, float quality)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0)
    {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    ogg_packet header, commentPacket, codePacket;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page))
        Append(out, page);
    const size_t frames = interleaved.size() / channels;
    const size_t chunk = 1024;
    bool eos = false;
    for (size_t at = 0; !eos;)
    {
        size_t n = frames - at < chunk ? frames - at : chunk;
        if (n == 0)
            vorbis_analysis_wrote(&dsp, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = interleaved[(at + f) * channels + c];
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (!eos && ogg_stream_pageout(&stream, &page))
                {
                    Append(out, page);
                    eos = ogg_page_eos(&page) != 0;
                }
            }
        }
        if (n == 0 && !eos)
        {
            while (ogg_stream_flush(&stream, &page))
            {
                Append(out, page);
                eos = eos || ogg_page_eos(&page) != 0;
            }
            eos = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
} // namespace kittest
