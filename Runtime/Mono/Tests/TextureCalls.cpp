// Bodies of VorelTests.TextureCalls: object counts, device texture state and the independent
// libpng / libjpeg coders that the texture binding tests compare the engine against.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace TextureCallsDetail
{
ScriptingArrayPtr ToByteArray(const std::vector<uint8_t>& bytes)
{
    ScriptingArrayPtr array = NewScriptingArray(mono_get_byte_class(), bytes.size());
    if (!bytes.empty())
        std::memcpy(GetScriptingArrayElementAddress(array, 0, 1), bytes.data(), bytes.size());
    return array;
}

std::vector<uint8_t> FromByteArray(MonoArray* array)
{
    ScriptingArrayRange<uint8_t> range = GetScriptingArrayRange<uint8_t>(array);
    return std::vector<uint8_t>(range.elements, range.elements + range.length);
}

void AppendPNG(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

bool WritePNG(int width, int height, const uint8_t* rgba, std::vector<uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendPNG, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, const_cast<png_bytep>(rgba + size_t(y) * width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct JPEGError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JPEGFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JPEGError*>(info->err)->jump, 1); }
} // namespace TextureCallsDetail

using namespace TextureCallsDetail;

int32_t ICall_VorelTests_TextureCalls_ObjectCount(int32_t classID)
{
    return int32_t(FindObjectsOfClassID(classID, nullptr, false));
}

int32_t ICall_VorelTests_TextureCalls_TextureID(MonoObject* texture)
{
    return int32_t(ScriptingObjectToTextureOrThrow(texture)->GetTextureID());
}

int32_t ICall_VorelTests_TextureCalls_ColorSpace(MonoObject* texture)
{
    return ScriptingObjectToTextureOrThrow(texture)->GetStoredColorSpace();
}

void ICall_VorelTests_TextureCalls_DeviceAnisoRange(int32_t* minimum, int32_t* maximum)
{
    int low = 0, high = 0;
    GetUserAnisoLimits(low, high);
    *minimum = low;
    *maximum = high;
}

MonoBoolean ICall_VorelTests_TextureCalls_SetInsideFrame(MonoBoolean inside)
{
    GfxDevice& device = GetGfxDevice();
    const bool was = device.IsInsideFrame();
    if (inside && !was)
        device.BeginFrame();
    else if (!inside && was)
        device.EndFrame();
    return was;
}

int32_t ICall_VorelTests_TextureCalls_DeviceLogPrefixCount(MonoString* prefix)
{
    GfxDeviceRecording* device = dynamic_cast<GfxDeviceRecording*>(&GetGfxDevice());
    if (!device)
        RaiseArgumentException("the recording device is not the current device");
    const std::string text = ScriptingStringToUTF8(prefix);
    int32_t count = 0;
    for (const std::string& line : device->Log())
        count += line.compare(0, text.size(), text) == 0 ? 1 : 0;
    return count;
}

int32_t ICall_VorelTests_TextureCalls_DeviceForeignThreadTextureCalls()
{
    GfxDeviceRecording* device = dynamic_cast<GfxDeviceRecording*>(&GetGfxDevice());
    if (!device)
        RaiseArgumentException("the recording device is not the current device");
    return device->GetForeignThreadTextureCalls();
}

void ICall_VorelTests_TextureCalls_SetScreenReadAllowed(MonoBoolean allowed) { Texture::SetScreenReadAllowed(allowed != 0); }

void ICall_VorelTests_TextureCalls_SetSpritePacking(MonoObject* sprite, int32_t bits, Vector2f textureRectOffset)
{
    SpriteRenderData& data = ScriptingObjectToOrThrow<Sprite>(sprite)->GetRenderData();
    data.settingsRaw = (data.settingsRaw & ~0x3Fu) | (uint32_t(bits) & 0x3Fu);
    data.textureRectOffset = textureRectOffset;
}

MonoArray* ICall_VorelTests_TextureCalls_LibpngWriteRGBA(int32_t width, int32_t height, MonoArray* rgba)
{
    const std::vector<uint8_t> pixels = FromByteArray(rgba);
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * height * 4)
        RaiseArgumentException("%d x %d RGBA needs %d bytes", width, height, width * height * 4);
    std::vector<uint8_t> file;
    if (!WritePNG(width, height, pixels.data(), file))
        RaiseArgumentException("libpng failed");
    return ToByteArray(file);
}

MonoArray* ICall_VorelTests_TextureCalls_LibjpegWriteRGB(int32_t width, int32_t height, MonoArray* rgb, int32_t quality)
{
    const std::vector<uint8_t> pixels = FromByteArray(rgb);
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * height * 3)
        RaiseArgumentException("%d x %d RGB needs %d bytes", width, height, width * height * 3);
    jpeg_compress_struct info;
    JPEGError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JPEGFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        RaiseArgumentException("libjpeg failed to encode");
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(height - 1 - int(info.next_scanline)) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> file(buffer, buffer + size);
    std::free(buffer);
    return ToByteArray(file);
}

MonoArray* ICall_VorelTests_TextureCalls_LibjpegDecodeRGB(MonoArray* jpeg, int32_t* width, int32_t* height)
{
    const std::vector<uint8_t> file = FromByteArray(jpeg);
    jpeg_decompress_struct info;
    JPEGError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JPEGFail;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        RaiseArgumentException("libjpeg failed to decode");
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), (unsigned long)file.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const int w = int(info.output_width), h = int(info.output_height);
    std::vector<uint8_t> pixels(size_t(w) * h * 3);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels.data() + size_t(h - 1 - int(info.output_scanline)) * w * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    *width = w;
    *height = h;
    return ToByteArray(pixels);
}

double ICall_VorelTests_TextureCalls_MemcpyNanoseconds(int32_t byteCount, int32_t count)
{
    std::vector<uint8_t> source(size_t(byteCount), 7);
    std::vector<uint8_t> destination(source.size());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
    {
        source[size_t(i) % source.size()] = uint8_t(i);
        std::memcpy(destination.data(), source.data(), source.size());
    }
    const double elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return destination[size_t(count - 1) % destination.size()] == uint8_t(count - 1) ? elapsed / count : -1.0;
}

double ICall_VorelTests_TextureCalls_LibpngWriteNanoseconds(int32_t width, int32_t height, int32_t count)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * 37) ^ (i >> 9));
    size_t total = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
    {
        std::vector<uint8_t> file;
        WritePNG(width, height, pixels.data(), file);
        total += file.size();
    }
    const double elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return total ? elapsed / count : -1.0;
}
