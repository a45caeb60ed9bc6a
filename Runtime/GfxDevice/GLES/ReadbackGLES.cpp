#include "Runtime/GfxDevice/GLES/ReadbackGLES.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Core/Log/LogAssert.h"

bool ReadbackRectangleFitsGLES(const ImageReference& image, int x, int y, int width, int height, int destX, int destY,
                               int targetWidth, int targetHeight)
{
    // Scripts reach this through ReadPixels: a rectangle that does not fit the image, or lies
    // outside the current target, is refused before anything is written.
    const bool sourceOutside = x < 0 || y < 0 || (targetWidth > 0 && x + width > targetWidth) ||
                               (targetHeight > 0 && y + height > targetHeight);
    if (!image.IsValid() || width <= 0 || height <= 0 || destX < 0 || destY < 0 || destX + width > image.GetWidth() ||
        destY + height > image.GetHeight() || sourceOutside)
    {
        VOREL_ERROR_FORMAT("ReadPixels: the rectangle (%d, %d, %d x %d) at (%d, %d) does not fit the image or the "
                           "render target",
                           x, y, width, height, destX, destY);
        return false;
    }
    return true;
}

void BlitRGBA32IntoImageGLES(ImageReference& image, const uint8_t* rgba, int width, int height, int destX, int destY)
{
    const int bytesPerPixel = GetBytesPerPixel(image.GetFormat());
    ImageReference from(width, height, width * 4, kTexFormatRGBA32, const_cast<uint8_t*>(rgba));
    ImageReference to(width, height, image.GetRowBytes(), image.GetFormat(),
                      image.GetImageData() + (ptrdiff_t)destY * image.GetRowBytes() + (ptrdiff_t)destX * bytesPerPixel);
    to.BlitImage(from);
}
