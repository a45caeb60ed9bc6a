// Feeds bytes through LoadMemoryBufferIntoTexture. Built into the image tests, which drive it over
// truncated, flipped and oversized images; linked with -fsanitize=fuzzer (clang) it is a libFuzzer
// target for longer runs by hand. Needs the object model with the texture classes up.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    if (!texture)
        return 0;
    const int length = size > size_t(0x7FFFFFFF) ? 0x7FFFFFFF : int(size);
    const bool loaded = LoadMemoryBufferIntoTexture(*texture, size ? data : nullptr, length, false, 0);
    // The texture ends as a decoded image or the placeholder, with every byte of its pixels in place.
    ImageReference image;
    if (!loaded || !texture->GetImageReference(&image, 0, 0) ||
        int64_t(image.GetRowBytes()) * image.GetHeight() > texture->GetCompleteImageSize())
        std::abort();
    volatile uint8_t sum = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetRowBytes(); ++x)
            sum += image.GetRowPtr(y)[x];
    DeleteObjectLocked(texture);
    return 0;
}
