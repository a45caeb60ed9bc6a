#pragma once
// Shared helpers of the kit's tests: compile a description, link it with chosen outputs and make
// a handle with recording callbacks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/ProceduralKit/ProcKit.h"
#include "Platform/ProceduralKit/ProcKitCompiler.h"
#include "Platform/ProceduralKit/ProcKitTestControls.h"

inline std::vector<uint8_t> CompileOrFail(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ProcKitCompileDescriptionToBytes(text, bytes, error)) << error;
    return bytes;
}

// Records the callbacks of a context in arrival order ("image 3", "budget", "output 0", ...).
struct ProcKitRecorder
{
    std::vector<std::string> events;
    std::vector<ProcKitImage> images; // retrieved in the output callback
    ProcKitImage supplied = {};       // answered to image requests
    std::vector<ProcKitImageRequest> requests;
    size_t liveAllocations = 0;

    static ProcKitRecorder* current;
    static void* Malloc(size_t bytes, size_t alignment)
    {
        void* p = nullptr;
        if (posix_memalign(&p, alignment < sizeof(void*) ? sizeof(void*) : alignment, bytes) != 0)
            return nullptr;
        ++current->liveAllocations;
        return p;
    }
    static void Free(void* p)
    {
        if (p)
            --current->liveAllocations;
        std::free(p);
    }
    static void OutputCompleted(ProcKitHandle* handle, uint32_t index, void* user)
    {
        ProcKitRecorder* self = static_cast<ProcKitRecorder*>(user);
        self->events.push_back("output " + std::to_string(index));
        ProcKitOutputDesc desc;
        ASSERT_EQ(0, ProcKitHandleGetOutputDesc(handle, index, &desc));
        ProcKitImage image;
        ASSERT_EQ(0, ProcKitHandleGetOutput(handle, 2, desc.uid, 1, &image));
        self->images.push_back(image);
    }
    static void Budget(ProcKitHandle*, void* user) { static_cast<ProcKitRecorder*>(user)->events.push_back("budget"); }
    static void InputImage(ProcKitHandle*, void* user, uint32_t index, uint32_t, ProcKitImageRequest* request)
    {
        ProcKitRecorder* self = static_cast<ProcKitRecorder*>(user);
        self->events.push_back("image " + std::to_string(index));
        self->requests.push_back(*request);
        request->image = self->supplied;
    }
    static void Done(ProcKitHandle*, void* user) { static_cast<ProcKitRecorder*>(user)->events.push_back("done"); }

    ~ProcKitRecorder()
    {
        for (ProcKitImage& image : images)
            Free(image.data);
    }
};

// A context with every callback on a recorder.
struct ProcKitFixture : ::testing::Test
{
    ProcKitRecorder recorder;
    ProcKitContext* context = nullptr;
    ProcKitLinkerContext* linkerContext = nullptr;
    ProcKitLinkerHandle* linker = nullptr;
    ProcKitHandle* handle = nullptr;

    void SetUp() override
    {
        ProcKitTestControlsReset();
        ProcKitRecorder::current = &recorder;
        ASSERT_EQ(0, ProcKitContextInit(&context, &recorder, kProcKitContextVersion, 0));
        ASSERT_EQ(0, ProcKitContextSetCallback(context, 2, reinterpret_cast<ProcKitCallback>(&ProcKitRecorder::OutputCompleted)));
        ASSERT_EQ(0, ProcKitContextSetCallback(context, 3, reinterpret_cast<ProcKitCallback>(&ProcKitRecorder::Budget)));
        ASSERT_EQ(0, ProcKitContextSetCallback(context, 5, reinterpret_cast<ProcKitCallback>(&ProcKitRecorder::Malloc)));
        ASSERT_EQ(0, ProcKitContextSetCallback(context, 6, reinterpret_cast<ProcKitCallback>(&ProcKitRecorder::Free)));
        ASSERT_EQ(0, ProcKitContextSetCallback(context, 9, reinterpret_cast<ProcKitCallback>(&ProcKitRecorder::InputImage)));
        ASSERT_EQ(0, ProcKitContextSetCallback(context, 10, reinterpret_cast<ProcKitCallback>(&ProcKitRecorder::Done)));
        ASSERT_EQ(0, ProcKitLinkerContextInit(&linkerContext, kProcKitLinkerVersion, kProcKitLinkerPlatform));
        ASSERT_EQ(0, ProcKitLinkerHandleInit(&linker, linkerContext));
    }
    void TearDown() override
    {
        if (handle)
        {
            EXPECT_EQ(0, ProcKitHandleRelease(handle));
        }
        if (linker)
        {
            EXPECT_EQ(0, ProcKitLinkerHandleRelease(linker));
        }
        if (linkerContext)
        {
            EXPECT_EQ(0, ProcKitLinkerContextRelease(linkerContext));
        }
        ProcKitTestControlsReset();
        for (ProcKitImage& image : recorder.images)
            ProcKitRecorder::Free(image.data);
        recorder.images.clear();
        EXPECT_EQ(0u, recorder.liveAllocations);
        EXPECT_EQ(0, ProcKitContextRelease(context));
    }

    // Pushes bytes, shuffles each uid to format (channels R, G, B, A of itself), selects and links
    // them, and makes the handle. Returns the shuffled uids.
    std::vector<uint32_t> Build(const std::vector<uint8_t>& package, const std::vector<uint32_t>& uids, uint32_t format = kProcKitRGBA8, uint32_t mips = 1)
    {
        std::vector<uint32_t> shuffled;
        EXPECT_EQ(0, ProcKitLinkerPushPackage(linker, package.data(), package.size()));
        for (uint32_t uid : uids)
        {
            ProcKitChannelBlock block = {};
            for (uint32_t c = 0; c < 4; ++c)
                block.channels[c] = {uid, c, 0, 0};
            uint32_t out = 0;
            EXPECT_EQ(0, ProcKitLinkerShuffleOutput(linker, &out, format, mips, 2, &block));
            shuffled.push_back(out);
        }
        EXPECT_EQ(0, ProcKitLinkerSelectOutputs(linker, 2, 0));
        for (uint32_t uid : uids)
            EXPECT_EQ(0, ProcKitLinkerSelectOutputs(linker, 1, uid));
        const void* bytes = nullptr;
        size_t size = 0;
        EXPECT_EQ(0, ProcKitLinkerLink(linker, &bytes, &size));
        EXPECT_EQ(0, ProcKitHandleInit(&handle, context, bytes, size, 0));
        return shuffled;
    }

    // Selects the uids, starts, and answers the images the output callback retrieved.
    void Compute(const std::vector<uint32_t>& uids)
    {
        ASSERT_EQ(0, ProcKitHandleSelectOutputs(handle, 2, uids.data(), uint32_t(uids.size()), 0));
        ASSERT_EQ(0, ProcKitHandleStart(handle, 0));
        ASSERT_EQ(0, ProcKitHandleFinish(handle));
    }

    int InputIndex(const char* name)
    {
        ProcKitInputDesc desc;
        for (uint32_t i = 0; ProcKitHandleGetInputDesc(handle, i, &desc) == 0; ++i)
            if (std::string(desc.name) == name)
                return int(i);
        return -1;
    }
};
