// Feeds bytes through LoadMemoryBufferIntoTexture. Built into the image tests, which drive it over
// truncated, flipped and oversized images; with clang it also links as a libFuzzer target for long
// runs (LLVMFuzzerInitialize then brings memory and the object model up):
//   clang++ -fsanitize=fuzzer,address,undefined -I. Runtime/Textures/Tests/Fuzz/ImageLoadFuzz.cpp
//           -Lbuild/lib -lvorel -o ImageLoadFuzzer
// Every problem found is an abort: a crash, a texture without pixels, engine memory left behind.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void ImageFuzzCheck(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "Image load fuzz check failed: %s\n", what);
        std::abort();
    }
}
} // namespace

// Only a libFuzzer build calls this; the tests bring the object model up themselves.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Thread::SetMainThread();
    ThreadInitializeMemory();
    RegisterTextureClasses();
    RegisterObjectModelStartupCallbacks();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t before = GetMemoryManager().GetAllocatorForLabel(kMemTexture)->GetAllocatedBytes();
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    ImageFuzzCheck(texture != nullptr, "texture produced");
    const int length = size > size_t(0x7FFFFFFF) ? 0x7FFFFFFF : int(size);
    const bool loaded = LoadMemoryBufferIntoTexture(*texture, size ? data : nullptr, length, false, 0);
    // The texture ends as a decoded image or the placeholder, with every byte of its pixels in place.
    ImageReference image;
    ImageFuzzCheck(loaded, "the load reports success");
    ImageFuzzCheck(texture->GetImageReference(&image, 0, 0), "the texture has pixels");
    ImageFuzzCheck(int64_t(image.GetRowBytes()) * image.GetHeight() <= texture->GetCompleteImageSize(),
                   "the pixels lie inside the texture's data");
    volatile uint8_t sum = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetRowBytes(); ++x)
            sum += image.GetRowPtr(y)[x];
    (void)sum;
    DeleteObjectLocked(texture);
    ImageFuzzCheck(GetMemoryManager().GetAllocatorForLabel(kMemTexture)->GetAllocatedBytes() == before,
                   "every texture and codec allocation released");
    return 0;
}
