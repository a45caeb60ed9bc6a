#include "Runtime/Textures/ImageConversion.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Texture2D.h"

#include <atomic>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#define W 0xFF, 0xFF, 0xFF
#define R 0xFF, 0x00, 0x00
const uint8_t kMissingImagePlaceholder[192] = {
    W, W, W, R, R, W, W, W, //
    W, W, W, R, R, W, W, W, //
    W, W, W, W, W, W, W, W, //
    W, W, W, R, R, W, W, W, //
    W, W, W, W, R, R, W, W, //
    W, R, R, W, W, R, R, W, //
    W, R, R, W, W, R, R, W, //
    W, W, R, R, R, R, W, W, //
};
#undef W
#undef R

// Every setjmp below sits in a function whose locals are trivially destructible, and every value
// that lives across the jump is kept in a state record, so a library error skips no destructor.
namespace ImageCodecDetail
{
constexpr int kMaxDecodedSide = Texture2D::kMaxTextureSide;
// The largest ratio of decoded to compressed bytes deflate reaches.
constexpr uint64_t kDeflateMaxExpansion = 1032;
// Ancillary chunks (text, profiles) above this are refused by libpng.
constexpr png_alloc_size_t kPNGChunkMallocMax = 8 * 1024 * 1024;
// libjpeg-turbo's own working memory; sizes are checked before decompression starts.
constexpr long kJPGMaxMemory = 256L * 1024 * 1024;
constexpr int kJPGOutputBufferSize = 65535;

// Appends with geometric growth: encoders append many small blocks.
void AppendBytes(DynamicArray<uint8_t>& bytes, const void* data, size_t count)
{
    const size_t size = bytes.size();
    if (size + count > bytes.capacity())
        bytes.Reserve(std::max(size + count, bytes.capacity() * 2));
    bytes.resize_uninitialized(size + count);
    std::memcpy(bytes.data() + size, data, count);
}

// Whether the image can be handed to the blitter for a conversion.
bool IsConvertible(const ImageReference& image)
{
    return image.IsValid() && image.GetFormat() != kTexFormatARGBFloat && image.GetWidth() <= kMaxBlitSide &&
           image.GetHeight() <= kMaxBlitSide;
}

// ---- PNG ------------------------------------------------------------------------------------

png_voidp PNGMalloc(png_structp, png_alloc_size_t size)
{
    return VOREL_MALLOC_NULL(kMemTexture, size);
}

void PNGFree(png_structp, png_voidp block)
{
    if (block)
        VOREL_FREE(kMemTexture, block);
}

void PNGErrorQuiet(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PNGWarningNoop(png_structp, png_const_charp) {}

void PNGWriteToByteArray(png_structp png, png_bytep data, png_size_t length)
{
    AppendBytes(*static_cast<DynamicArray<uint8_t>*>(png_get_io_ptr(png)), data, length);
}

void PNGFlushNoop(png_structp) {}

struct PNGMemoryReader
{
    const uint8_t* data;
    uint32_t remaining;
};

// A read past the end raises a libpng error: the decoder never works on bytes it did not get.
void PNGReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    PNGMemoryReader* reader = static_cast<PNGMemoryReader*>(png_get_io_ptr(png));
    if (length > reader->remaining)
    {
        std::memcpy(out, reader->data, reader->remaining);
        reader->data += reader->remaining;
        reader->remaining = 0;
        png_error(png, "Read past the end of the PNG data");
    }
    std::memcpy(out, reader->data, length);
    reader->data += length;
    reader->remaining -= uint32_t(length);
}

struct PNGWriteState
{
    png_structp png;
    png_infop info;
    const uint8_t* rows; // row 0
    int rowBytes;
    int width, height;
    int colorType;
    bool dropFourthByte; // RGBA rows written as RGB: the encoder skips each pixel's last byte
    DynamicArray<uint8_t>* bytes;
};

bool WritePNG(PNGWriteState& s)
{
    s.png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, &PNGErrorQuiet, &PNGWarningNoop, nullptr,
                                      &PNGMalloc, &PNGFree);
    if (!s.png)
        return false;
    s.info = png_create_info_struct(s.png);
    if (!s.info)
        return false;
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    if (s.bytes->capacity() < s.bytes->size() + 4096)
        s.bytes->Reserve(s.bytes->size() + 4096);
    png_set_write_fn(s.png, s.bytes, &PNGWriteToByteArray, &PNGFlushNoop);
    png_set_compression_level(s.png, 1);
    png_set_IHDR(s.png, s.info, png_uint_32(s.width), png_uint_32(s.height), 8, s.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    if (s.dropFourthByte)
        png_set_filler(s.png, 0, PNG_FILLER_AFTER);
    for (int y = s.height - 1; y >= 0; --y)
        png_write_row(s.png, s.rows + ptrdiff_t(y) * s.rowBytes);
    png_write_end(s.png, s.info);
    return true;
}

struct PNGReadState
{
    png_structp png;
    png_infop info;
    PNGMemoryReader reader;
    Texture2D* texture;
    png_bytep* rows;
};

bool ReadPNG(PNGReadState& s)
{
    s.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, &PNGErrorQuiet, &PNGWarningNoop, nullptr,
                                     &PNGMalloc, &PNGFree);
    if (!s.png)
        return false;
    s.info = png_create_info_struct(s.png);
    if (!s.info)
        return false;
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    // Headers above the texture limit fail in png_read_info, before anything is sized by them.
    png_set_user_limits(s.png, kMaxDecodedSide, kMaxDecodedSide);
    png_set_chunk_malloc_max(s.png, kPNGChunkMallocMax);
    png_set_read_fn(s.png, &s.reader, &PNGReadFromMemory);
    png_read_info(s.png, s.info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(s.png, s.info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // Deflate expands at most about 1,032:1, so the bytes after the header bound the pixel bytes
    // they can carry; a header that declares more is refused before the texture is sized by it.
    const uint64_t declaredBytes =
        uint64_t(height) * ((uint64_t(width) * png_get_channels(s.png, s.info) * uint64_t(bitDepth) + 7) / 8);
    if (uint64_t(s.reader.remaining) * kDeflateMaxExpansion < declaredBytes)
        png_error(s.png, "The image data cannot hold the declared image");
    const bool hasTransparency = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;

    png_set_strip_16(s.png);
    png_set_packing(s.png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(s.png);
    if (hasTransparency)
        png_set_tRNS_to_alpha(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.png);
    png_set_swap_alpha(s.png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTransparency)
        png_set_filler(s.png, 0xFF, PNG_FILLER_BEFORE);
    double fileGamma = 0.0;
    if (png_get_gAMA(s.png, s.info, &fileGamma))
        png_set_gamma(s.png, 2.0, fileGamma);
    const int passes = png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    if (png_get_rowbytes(s.png, s.info) != size_t(width) * 4)
        png_error(s.png, "Unexpected decoded row size");

    Texture2D& texture = *s.texture;
    if (texture.GetDataWidth() != int(width) || texture.GetDataHeight() != int(height) ||
        texture.GetTextureFormat() != kTexFormatARGB32)
    {
        if (!texture.InitTexture(int(width), int(height), kTexFormatARGB32,
                                 texture.HasMipMap() ? Texture2D::kMipmapMask : 0, 1, 0))
            return false;
    }
    ImageReference image;
    if (!texture.GetImageReference(&image, 0, 0) || image.GetWidth() != int(width) ||
        image.GetHeight() != int(height) || image.GetRowBytes() < int(width) * 4)
        return false;

    s.rows = static_cast<png_bytep*>(VOREL_MALLOC(kMemTexture, sizeof(png_bytep) * height));
    for (png_uint_32 i = 0; i < height; ++i)
        s.rows[i] = image.GetRowPtr(int(height - 1 - i));
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(s.png, s.rows, nullptr, height);
    png_read_end(s.png, nullptr);
    return true;
}

// ---- JPEG -----------------------------------------------------------------------------------

struct JPGErrorManager
{
    jpeg_error_mgr manager;
    jmp_buf recovery;
    // The decoder's text for a premature end of the data, kept for the refusal; empty before.
    char prematureEnd[JMSG_LENGTH_MAX];
};

// Prints the library's message (its standard output operation) and returns to the decoder's
// recovery point. Data that is not JPEG at all (a PNG tried first) is refused without a print.
void JPGErrorExitLongjmp(j_common_ptr info)
{
    if (info->err->msg_code != JERR_NO_SOI)
        (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JPGErrorManager*>(info->err)->recovery, 1);
}

// The first warning of a decode (damaged data) goes to the engine log; a premature end of the
// data is kept instead, as the reason the decode is refused.
void JPGEmitMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    JPGErrorManager* manager = reinterpret_cast<JPGErrorManager*>(info->err);
    if (info->err->msg_code == JWRN_JPEG_EOF)
    {
        if (manager->prematureEnd[0] == '\0')
            (*info->err->format_message)(info, manager->prematureEnd);
        return;
    }
    if (info->err->num_warnings++ == 0)
    {
        char text[JMSG_LENGTH_MAX];
        (*info->err->format_message)(info, text);
        VOREL_WARNING(std::string("JPEG data: ") + text);
    }
}

struct JPGMemorySourceRecord
{
    jpeg_source_mgr source;
    JOCTET endMarker[2];
};

void JPGMemorySourceInit(j_decompress_ptr) {}
void JPGMemorySourceTerm(j_decompress_ptr) {}

// The data is exhausted: warn and hand the library a substitute end-of-image marker.
boolean JPGMemorySourceFill(j_decompress_ptr info)
{
    JPGMemorySourceRecord* record = reinterpret_cast<JPGMemorySourceRecord*>(info->src);
    WARNMS(info, JWRN_JPEG_EOF);
    record->endMarker[0] = 0xFF;
    record->endMarker[1] = JPEG_EOI;
    record->source.next_input_byte = record->endMarker;
    record->source.bytes_in_buffer = 2;
    return TRUE;
}

void JPGMemorySourceSkip(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    while (count > long(source->bytes_in_buffer))
    {
        count -= long(source->bytes_in_buffer);
        JPGMemorySourceFill(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

void JPGMemorySource(j_decompress_ptr info, const uint8_t* data, size_t size)
{
    if (!info->src)
        info->src = static_cast<jpeg_source_mgr*>(
            (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JPGMemorySourceRecord)));
    jpeg_source_mgr* source = info->src;
    source->init_source = &JPGMemorySourceInit;
    source->fill_input_buffer = &JPGMemorySourceFill;
    source->skip_input_data = &JPGMemorySourceSkip;
    source->resync_to_restart = &jpeg_resync_to_restart;
    source->term_source = &JPGMemorySourceTerm;
    source->next_input_byte = data;
    source->bytes_in_buffer = size;
}

struct JPGMemoryDestinationRecord
{
    jpeg_destination_mgr destination;
    JOCTET* buffer;
    int32_t bufferSize;
    int32_t pending;
    int32_t* total;
    int32_t flushCount;
    DynamicArray<uint8_t>* output;
    void (*writeOut)(DynamicArray<uint8_t>* output, const JOCTET* data, int32_t count);
};

void JPGAppendToByteArray(DynamicArray<uint8_t>* output, const JOCTET* data, int32_t count)
{
    AppendBytes(*output, data, size_t(count));
}

void JPGMemoryDestinationInit(j_compress_ptr info)
{
    JPGMemoryDestinationRecord* d = reinterpret_cast<JPGMemoryDestinationRecord*>(info->dest);
    d->destination.next_output_byte = d->buffer;
    d->destination.free_in_buffer = size_t(d->bufferSize);
    d->pending = 0;
    d->flushCount = 0;
}

boolean JPGMemoryDestinationEmpty(j_compress_ptr info)
{
    JPGMemoryDestinationRecord* d = reinterpret_cast<JPGMemoryDestinationRecord*>(info->dest);
    if (d->writeOut)
        d->writeOut(d->output, d->buffer, d->bufferSize);
    d->destination.next_output_byte = d->buffer;
    d->destination.free_in_buffer = size_t(d->bufferSize);
    ++d->flushCount;
    return TRUE;
}

void JPGMemoryDestinationTerm(j_compress_ptr info)
{
    JPGMemoryDestinationRecord* d = reinterpret_cast<JPGMemoryDestinationRecord*>(info->dest);
    d->pending = d->bufferSize - int32_t(d->destination.free_in_buffer);
    if (d->total)
        *d->total += d->pending;
}

struct JPGWriteState
{
    jpeg_compress_struct info;
    JPGErrorManager error;
    bool created;
    JOCTET* buffer;
    int32_t total;
    const uint8_t* rows; // RGB24, row 0
    int rowBytes;
    int width, height;
    DynamicArray<uint8_t>* bytes;
};

bool WriteJPG(JPGWriteState& s)
{
    s.info.err = jpeg_std_error(&s.error.manager);
    s.error.manager.error_exit = &JPGErrorExitLongjmp;
    s.error.manager.emit_message = &JPGEmitMessage;
    if (setjmp(s.error.recovery))
        return false;
    jpeg_create_compress(&s.info);
    s.created = true;
    if (!s.info.dest)
        s.info.dest = static_cast<jpeg_destination_mgr*>((*s.info.mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(&s.info), JPOOL_PERMANENT, sizeof(JPGMemoryDestinationRecord)));
    JPGMemoryDestinationRecord* d = reinterpret_cast<JPGMemoryDestinationRecord*>(s.info.dest);
    d->destination.init_destination = &JPGMemoryDestinationInit;
    d->destination.empty_output_buffer = &JPGMemoryDestinationEmpty;
    d->destination.term_destination = &JPGMemoryDestinationTerm;
    d->buffer = s.buffer;
    d->bufferSize = kJPGOutputBufferSize;
    d->total = &s.total;
    d->output = s.bytes;
    d->writeOut = &JPGAppendToByteArray;

    s.info.image_width = JDIMENSION(s.width);
    s.info.image_height = JDIMENSION(s.height);
    s.info.input_components = 3;
    s.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s.info);
    jpeg_set_quality(&s.info, kJPGEncodeQuality, FALSE);
    jpeg_start_compress(&s.info, TRUE);
    for (int y = s.height - 1; y >= 0; --y)
    {
        JSAMPROW row = const_cast<JSAMPROW>(s.rows + ptrdiff_t(y) * s.rowBytes);
        jpeg_write_scanlines(&s.info, &row, 1);
    }
    jpeg_finish_compress(&s.info);
    if (d->pending)
        AppendBytes(*s.bytes, s.buffer, size_t(d->pending));
    return true;
}

struct JPGReadState
{
    jpeg_decompress_struct info;
    JPGErrorManager error;
    bool created;
    const uint8_t* data;
    size_t size;
    Texture2D* texture;
};

// A JPEG whose data ends before its last scan is damaged: refused, with the decoder's warning.
bool RefuseDamagedJPG(JPGReadState& s)
{
    VOREL_WARNING(std::string("JPEG data refused as damaged: ") + s.error.prematureEnd);
    return false;
}

bool ReadJPG(JPGReadState& s)
{
    s.info.err = jpeg_std_error(&s.error.manager);
    s.error.manager.error_exit = &JPGErrorExitLongjmp;
    s.error.manager.emit_message = &JPGEmitMessage;
    if (setjmp(s.error.recovery))
        return false;
    jpeg_create_decompress(&s.info);
    s.created = true;
    s.info.mem->max_memory_to_use = kJPGMaxMemory;
    JPGMemorySource(&s.info, s.data, s.size);
    if (jpeg_read_header(&s.info, TRUE) != JPEG_HEADER_OK)
        return false;
    // Refused before the library sizes anything by the header.
    if (s.info.image_width > JDIMENSION(kMaxDecodedSide) || s.info.image_height > JDIMENSION(kMaxDecodedSide) ||
        s.info.image_width == 0 || s.info.image_height == 0)
        return false;
    // Sequential Huffman data spends at least two bits on every block (a DC code and an end of
    // block): data that cannot hold the declared blocks ends before its scan does.
    if (!s.info.progressive_mode && !s.info.arith_code)
    {
        uint64_t blocks = 0;
        for (int c = 0; c < s.info.num_components; ++c)
            blocks += uint64_t(s.info.comp_info[c].width_in_blocks) * s.info.comp_info[c].height_in_blocks;
        if (uint64_t(s.info.src->bytes_in_buffer) * 4 < blocks)
        {
            VOREL_WARNING("JPEG data refused as damaged: the data ends before the declared " +
                          std::to_string(s.info.image_width) + "x" + std::to_string(s.info.image_height) + " image");
            return false;
        }
    }
    // Grey and colour decode straight into RGB24 rows; other colour spaces keep their components
    // and are refused below.
    if (s.info.jpeg_color_space == JCS_GRAYSCALE || s.info.jpeg_color_space == JCS_YCbCr ||
        s.info.jpeg_color_space == JCS_RGB)
        s.info.out_color_space = JCS_RGB;
    // Multi-scan data is read whole here: a premature end is known before anything is sized.
    jpeg_start_decompress(&s.info);
    if (s.error.prematureEnd[0])
        return RefuseDamagedJPG(s);
    const uint64_t rowLength = uint64_t(s.info.output_width) * uint64_t(s.info.output_components);
    if (rowLength > 0x7FFFFFFF)
        return false;
    if (s.info.output_components != 3)
        return false;

    Texture2D& texture = *s.texture;
    const int width = int(s.info.output_width), height = int(s.info.output_height);
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height ||
        texture.GetTextureFormat() != kTexFormatRGB24)
    {
        if (!texture.InitTexture(width, height, kTexFormatRGB24, texture.HasMipMap() ? Texture2D::kMipmapMask : 0, 1, 0))
            return false;
    }
    ImageReference image;
    if (!texture.GetImageReference(&image, 0, 0) || image.GetWidth() != width || image.GetHeight() != height ||
        image.GetRowBytes() < width * 3)
        return false;
    while (s.info.output_scanline < s.info.output_height)
    {
        JSAMPROW row = image.GetRowPtr(height - 1 - int(s.info.output_scanline));
        if (jpeg_read_scanlines(&s.info, &row, 1) != 1)
            break;
        // The rest of the picture would be invented by the library.
        if (s.error.prematureEnd[0])
            return RefuseDamagedJPG(s);
    }
    jpeg_finish_decompress(&s.info);
    return !s.error.prematureEnd[0] || RefuseDamagedJPG(s);
}
} // namespace ImageCodecDetail

using namespace ImageCodecDetail;

bool ConvertImageToPNGBuffer(const ImageReference& image, DynamicArray<uint8_t>& bytes)
{
    if (!IsConvertible(image))
        return false;
    const TextureFormat format = image.GetFormat();
    // BGR24 goes through RGB24 as well, so the file carries true colours.
    const bool threeBytes = format == kTexFormatRGB24 || format == kTexFormatRGB565 || format == kTexFormatBGR24;
    const TextureFormat intermediateFormat = threeBytes ? kTexFormatRGB24 : kTexFormatRGBA32;
    Image intermediate;
    const ImageReference* rows = &image;
    if (format != intermediateFormat)
    {
        intermediate.SetImage(image.GetWidth(), image.GetHeight(), intermediateFormat, false);
        if (!intermediate.IsValid())
            return false;
        intermediate.BlitImage(image, kBlitCopy);
        rows = &intermediate;
    }
    PNGWriteState state = {};
    state.rows = rows->GetImageData();
    state.rowBytes = rows->GetRowBytes();
    state.width = image.GetWidth();
    state.height = image.GetHeight();
    state.colorType = threeBytes ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    state.bytes = &bytes;
    const bool written = WritePNG(state);
    png_destroy_write_struct(state.png ? &state.png : nullptr, state.info ? &state.info : nullptr);
    return written && !bytes.empty();
}

bool ConvertRGBA32ImageToRGBPNGBuffer(const ImageReference& image, DynamicArray<uint8_t>& bytes)
{
    if (!IsConvertible(image) || image.GetFormat() != kTexFormatRGBA32)
        return false;
    PNGWriteState state = {};
    state.rows = image.GetImageData();
    state.rowBytes = image.GetRowBytes();
    state.width = image.GetWidth();
    state.height = image.GetHeight();
    state.colorType = PNG_COLOR_TYPE_RGB;
    state.dropFourthByte = true;
    state.bytes = &bytes;
    const bool written = WritePNG(state);
    png_destroy_write_struct(state.png ? &state.png : nullptr, state.info ? &state.info : nullptr);
    return written && !bytes.empty();
}

bool ConvertImageToJPGBuffer(const ImageReference& image, DynamicArray<uint8_t>& bytes)
{
    if (!IsConvertible(image))
        return false;
    Image intermediate;
    const ImageReference* rows = &image;
    if (image.GetFormat() != kTexFormatRGB24)
    {
        intermediate.SetImage(image.GetWidth(), image.GetHeight(), kTexFormatRGB24, false);
        if (!intermediate.IsValid())
            return false;
        intermediate.BlitImage(image, kBlitCopy);
        rows = &intermediate;
    }
    JPGWriteState* state = static_cast<JPGWriteState*>(VOREL_MALLOC(kMemTexture, sizeof(JPGWriteState)));
    std::memset(state, 0, sizeof(*state));
    state->buffer = static_cast<JOCTET*>(VOREL_MALLOC_ALIGNED(kMemTexture, kJPGOutputBufferSize, 16));
    state->rows = rows->GetImageData();
    state->rowBytes = rows->GetRowBytes();
    state->width = image.GetWidth();
    state->height = image.GetHeight();
    state->bytes = &bytes;
    const size_t before = bytes.size();
    const bool written = WriteJPG(*state);
    if (state->created)
        jpeg_destroy_compress(&state->info);
    if (!written)
        bytes.resize_uninitialized(before);
    VOREL_FREE(kMemTexture, state->buffer);
    VOREL_FREE(kMemTexture, state);
    return written;
}

bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path)
{
    DynamicArray<uint8_t> bytes(kMemDynamicArray);
    if (!ConvertImageToPNGBuffer(image, bytes))
        return false;
    const std::string absolute = MakeAbsolutePath(path);
    const std::string temporary = absolute + ".tmp";
    if (!WriteBytesToFile(bytes.data(), bytes.size(), temporary))
    {
        DeleteFileOrDirectory(temporary);
        return false;
    }
    if (!RenameFileOrDirectory(temporary, absolute))
    {
        DeleteFileOrDirectory(temporary);
        return false;
    }
    return true;
}

bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, int size)
{
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    PNGReadState state = {};
    state.reader.data = data;
    state.reader.remaining = uint32_t(size);
    state.texture = &texture;
    const bool read = ReadPNG(state);
    if (state.png)
        png_destroy_read_struct(&state.png, state.info ? &state.info : nullptr, nullptr);
    if (state.rows)
        VOREL_FREE(kMemTexture, state.rows);
    return read;
}

bool LoadJPGIntoTexture(Texture2D& texture, const uint8_t* data, int size)
{
    if (!data || size <= 0)
        return false;
    // The library's records are large; they live on the heap with the rest of the state.
    JPGReadState* state = static_cast<JPGReadState*>(VOREL_MALLOC(kMemTexture, sizeof(JPGReadState)));
    std::memset(state, 0, sizeof(*state));
    state->data = data;
    state->size = size_t(size);
    state->texture = &texture;
    const bool read = ReadJPG(*state);
    if (state->created)
        jpeg_destroy_decompress(&state->info);
    VOREL_FREE(kMemTexture, state);
    return read;
}

namespace
{
std::atomic<ImageLoadRequestObserver> gImageLoadRequestObserver(nullptr);
}

void SetImageLoadRequestObserver(ImageLoadRequestObserver observer) { gImageLoadRequestObserver.store(observer); }

bool LoadMemoryBufferIntoTexture(Texture2D& texture, const uint8_t* data, int size, bool compress,
                                 int makeNoLongerReadable)
{
    if (ImageLoadRequestObserver observer = gImageLoadRequestObserver.load())
        observer(texture, compress);
    // Loading into a compressed format needs a device that compresses loaded images; the OpenGL ES
    // devices report none, so images are always decoded uncompressed.
    const bool hasData = data && size > 0;
    const bool decoded = hasData && (LoadJPGIntoTexture(texture, data, size) || LoadPNGIntoTexture(texture, data, size));
    if (!decoded)
    {
        if (hasData)
            VOREL_WARNING_OBJECT("Could not decode image data as JPEG or PNG; using the placeholder image",
                                 texture.GetInstanceID());
        if (texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1, 0))
            if (uint8_t* pixels = texture.GetRawImageData(0))
                std::memcpy(pixels, kMissingImagePlaceholder, sizeof(kMissingImagePlaceholder));
    }
    if (IsAnyCompressedTextureFormatDXT(texture.GetTextureFormat()))
        return false;
    if (makeNoLongerReadable == 1)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    texture.UpdateImageData();
    return true;
}
