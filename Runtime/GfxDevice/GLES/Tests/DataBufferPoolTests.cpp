// The ES 3.0 buffer pool on a level-3 Mesa context: reuse windows, the in-flight rule, eviction,
// the first full update and forgetting without GL deletes.
#include "Runtime/GfxDevice/GLES/ES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GLES/Tests/GLESTestHelpers.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <memory>
#include <vector>

namespace
{
class DataBufferPoolTest : public GLESContextTest
{
protected:
    bool Start()
    {
        if (!CreateContext(3))
            return false;
        GetGraphicsCaps() = GraphicsCaps();
        LogRecorder quiet(LogRecorder::kConsole);
        DetectGles30Caps(GetGraphicsCaps());
        return true;
    }
    void TearDown() override
    {
        pool.reset();
        GetGraphicsCaps() = GraphicsCaps();
        GetGles2ExtensionFunctions().Clear();
        GetGles3ExtensionFunctions().Clear();
        SetCurrentGlesExtensions(nullptr);
        GLESContextTest::TearDown();
    }
    // A buffer of the kind and size, released back into the pool (free once its frames passed).
    DataBufferGLES30* Free(int size, int kind)
    {
        DataBufferGLES30* b = new DataBufferGLES30(*pool, size, kind);
        pool->ReleaseBuffer(b);
        return b;
    }
    void Advance(int frames)
    {
        for (int i = 0; i < frames; ++i)
            pool->NextFrame();
    }
    std::unique_ptr<DataBufferPoolGLES30> pool{new DataBufferPoolGLES30};
};

TEST_F(DataBufferPoolTest, RequestsTakeBuffersOfTheSizeWindow)
{
    ASSERT_TRUE(Start());
    Advance(2);
    DataBufferGLES30* b150 = Free(150, 1);
    Free(199, 1);
    EXPECT_EQ(b150, pool->GetBuffer(100, 1));
    b150->Release();
    // Only a 200-byte buffer free: a new 100-byte one, the 200 one stays free.
    std::unique_ptr<DataBufferPoolGLES30> other(new DataBufferPoolGLES30);
    other->NextFrame();
    other->NextFrame();
    DataBufferGLES30* b200 = new DataBufferGLES30(*other, 200, 1);
    other->ReleaseBuffer(b200);
    GLESCountingLayer calls;
    calls.Install();
    DataBufferGLES30* fresh = other->GetBuffer(100, 1);
    calls.Uninstall();
    EXPECT_NE(b200, fresh);
    EXPECT_EQ(100, fresh->GetSize());
    EXPECT_EQ(1, calls.Count(kGLESCall_GenBuffers));
    EXPECT_EQ(1u, other->GetFreeCount(1));
    // Another kind never answers.
    std::unique_ptr<DataBufferGLES30> otherKind(other->GetBuffer(200, 4));
    EXPECT_NE(b200, otherKind.get());
    delete fresh;
}

TEST_F(DataBufferPoolTest, InFlightBuffersComeBackAfterTwoFrames)
{
    ASSERT_TRUE(Start());
    // Never drawn, released at frames 0 and 1: in flight; at frame 2: free.
    DataBufferGLES30* a = Free(64, 0);
    EXPECT_EQ(1u, pool->GetInFlightCount());
    Advance(1);
    Free(64, 0);
    EXPECT_EQ(2u, pool->GetInFlightCount());
    Advance(1);
    EXPECT_EQ(0u, pool->GetInFlightCount());
    Free(64, 0);
    EXPECT_EQ(3u, pool->GetFreeCount(0));
    // Drawn in this frame and released: back only after two advances.
    DataBufferGLES30* drawn = pool->GetBuffer(64, 0);
    drawn->RecordUse();
    EXPECT_TRUE(drawn->IsInFlight());
    drawn->Release();
    EXPECT_EQ(1u, pool->GetInFlightCount());
    Advance(1);
    EXPECT_EQ(1u, pool->GetInFlightCount());
    Advance(1);
    EXPECT_EQ(0u, pool->GetInFlightCount());
    (void)a;
}

TEST_F(DataBufferPoolTest, IdleBuffersAreEvictedBySizeAndAge)
{
    ASSERT_TRUE(Start());
    Advance(10);
    DataBufferGLES30* small = pool->GetBuffer(1000, 1);
    DataBufferGLES30* large = pool->GetBuffer(600000, 1);
    small->RecordUse();
    large->RecordUse();
    small->Release();
    large->Release();
    Advance(9); // frame 19
    EXPECT_EQ(2u, pool->GetFreeCount(1));
    {
        GLESCountingLayer calls;
        calls.Install();
        Advance(1); // frame 20: the large one goes
        calls.Uninstall();
        EXPECT_EQ(1, calls.Count(kGLESCall_DeleteBuffers));
    }
    EXPECT_EQ(1u, pool->GetFreeCount(1));
    Advance(49); // frame 69
    EXPECT_EQ(1u, pool->GetFreeCount(1));
    Advance(1); // frame 70
    EXPECT_EQ(0u, pool->GetFreeCount(1));
}

TEST_F(DataBufferPoolTest, TheFirstFullUpdateAllocatesAndFillsInOneCall)
{
    ASSERT_TRUE(Start());
    std::vector<uint8_t> bytes(256, 7);
    DataBufferGLES30* b = pool->GetBuffer(256, 3);
    {
        GLESCountingLayer calls;
        calls.Install();
        b->Update(0, 256, bytes.data());
        calls.Uninstall();
        EXPECT_EQ(1, calls.Count(kGLESCall_BufferData));
        EXPECT_EQ(0, calls.Count(kGLESCall_BufferSubData));
    }
    EXPECT_TRUE(b->HasStorage());
    EXPECT_EQ(256u, GetMemoryManager().GetExternalAllocationSize(b->GetName() | 0xC0000000u));
    // A partial write of a fresh buffer allocates the whole capacity first.
    DataBufferGLES30* c = pool->GetBuffer(512, 4);
    {
        GLESCountingLayer calls;
        calls.Install();
        c->Update(16, 32, bytes.data());
        calls.Uninstall();
        EXPECT_EQ(1, calls.Count(kGLESCall_BufferData));
        EXPECT_EQ(1, calls.Count(kGLESCall_BufferSubData));
    }
    // The binding is left to the buffer mirror: the buffer written last stays bound, on vertex array 0.
    GLint bound = -1;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ((GLint)c->GetName(), bound);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(0, bound);
    // Mapping writes through.
    uint8_t* p = (uint8_t*)c->Map(0, 16, GL_MAP_WRITE_BIT);
    ASSERT_NE(nullptr, p);
    memset(p, 1, 16);
    c->Unmap();
    delete b;
    delete c;
}

TEST_F(DataBufferPoolTest, ForgetAllDeletesNoGLBuffer)
{
    ASSERT_TRUE(Start());
    Advance(2);
    for (int i = 0; i < 4; ++i)
        Free(100 * (i + 1), i % 7);
    DataBufferGLES30* flying = pool->GetBuffer(50, 2);
    flying->RecordUse();
    flying->Release();
    GLESCountingLayer calls;
    calls.Install();
    pool->ForgetAll();
    calls.Uninstall();
    EXPECT_EQ(0, calls.Count(kGLESCall_DeleteBuffers));
    EXPECT_EQ(0u, pool->GetInFlightCount());
    // A bad kind reports on the console and gets the copy target.
    LogRecorder console(LogRecorder::kConsole);
    DataBufferGLES30 odd(*pool, 8, 9);
    EXPECT_EQ((unsigned)GL_COPY_WRITE_BUFFER, odd.GetTarget());
    EXPECT_NE(std::string::npos, console.Text().find("ERROR: Invalid DataBufferGLES30 binding: 9"));
    EXPECT_NE(std::string::npos, console.Text().find("ERROR: Invalid DataBufferGLES30 usage: 9"));
}

TEST_F(DataBufferPoolTest, WarmDynamicDrawsMakeNoNewBuffers)
{
    ASSERT_TRUE(Start());
    std::vector<uint8_t> bytes(4096, 3);
    auto frame = [&]() {
        for (int i = 0; i < 8; ++i)
        {
            DataBufferGLES30* b = pool->GetBuffer(1024 + 64 * i, 1);
            b->EnsureSize(1024 + 64 * i);
            b->Update(0, 1024 + 64 * i, bytes.data());
            b->RecordUse();
            b->Release();
        }
        pool->NextFrame();
    };
    for (int i = 0; i < 5; ++i)
        frame();
    GLESCountingLayer calls;
    calls.Install();
    for (int i = 0; i < 100; ++i)
        frame();
    calls.Uninstall();
    EXPECT_EQ(0, calls.Count(kGLESCall_GenBuffers));
}
} // namespace
