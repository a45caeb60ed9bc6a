// The loading-thread queue of Texture2D: the 512 KiB lock rule seen from a loading thread, and
// textures queued by a loading thread while the main thread drains and destroys them (run under
// ThreadSanitizer).

#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
Texture2D* NewQueuedTexture()
{
    return static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
}
} // namespace

namespace
{
// Tries the loading thread's side of the queue while the first upload runs: whether the queue
// could be joined then shows whether the drain held the lock.
class LatchDevice : public GfxDeviceRecording
{
public:
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData, int srcSize, int width,
                         int height, TextureFormat format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                         int usageMode, int colorSpace) override
    {
        GfxDeviceRecording::UploadTexture2D(texture, dimension, srcData, srcSize, width, height, format, mipCount,
                                            uploadFlags, skipMipLevels, usageMode, colorSpace);
        if (late && !loadingThread.joinable())
        {
            loadingThread = std::thread([this] {
                late->AwakeOnLoadingThread();
                joined = true;
            });
            // A joined queue was free; a held one keeps the loading thread waiting past this.
            for (int i = 0; i < joinWaitMilliseconds && !joined; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            joinedDuringUploads = joined.load();
        }
        ++uploads;
    }
    Texture2D* late = nullptr;
    // How long the upload waits for the loading thread to join: a thread expected to join gets
    // long enough for a loaded machine to start it; one expected to wait shows that within a second.
    int joinWaitMilliseconds = 1000;
    std::thread loadingThread;
    std::atomic<bool> joined{false};
    bool joinedDuringUploads = false;
    int uploads = 0;
};
} // namespace

TEST(Texture2DQueue, MoreThan512KiBKeepsTheLoadingThreadWaitingUntilEveryUploadIsDone)
{
    for (int extraByte = 0; extraByte < 2; ++extraByte)
    {
        LatchDevice device;
        SetGfxDevice(&device);
        // Alpha8 textures of exactly 512 KiB together, and one byte more in the second round.
        std::vector<Texture2D*> queued = {NewQueuedTexture(), NewQueuedTexture()};
        ASSERT_TRUE(queued[0]->InitTexture(512, 512, kTexFormatAlpha8, 0));
        ASSERT_TRUE(queued[1]->InitTexture(512, 512, kTexFormatAlpha8, 0));
        if (extraByte)
        {
            queued.push_back(NewQueuedTexture());
            ASSERT_TRUE(queued[2]->InitTexture(1, 1, kTexFormatAlpha8, 0));
        }
        int64_t bytes = 0;
        for (Texture2D* t : queued)
        {
            bytes += t->GetCompleteImageSize();
            t->AwakeOnLoadingThread();
        }
        EXPECT_EQ(bytes, 524288 + extraByte);
        Texture2D* late = NewQueuedTexture();
        ASSERT_TRUE(late->InitTexture(1, 1, kTexFormatAlpha8, 0));
        device.late = late;
        device.joinWaitMilliseconds = extraByte ? 1000 : 60000;
        Texture2D::ProcessPendingUploads();
        device.loadingThread.join();
        device.late = nullptr;
        EXPECT_EQ(device.uploads, int(queued.size()));
        EXPECT_EQ(device.joinedDuringUploads, extraByte == 0) << extraByte;
        EXPECT_EQ(Texture2D::GetPendingUploadCount(), 1u);
        Texture2D::ProcessPendingUploads();
        EXPECT_TRUE(late->IsUploaded());
        queued.push_back(late);
        for (Texture2D* t : queued)
            DeleteObjectLocked(t);
        SetGfxDevice(nullptr);
    }
}

TEST(Texture2DQueue, TexturesQueuedAndDestroyedAtRandomStayClean)
{
    GfxDeviceRecording device;
    SetGfxDevice(&device);
    const int kCount = 150;
    std::vector<Texture2D*> textures(kCount);
    std::unique_ptr<std::atomic<bool>[]> queued(new std::atomic<bool>[kCount]);
    for (int i = 0; i < kCount; ++i)
    {
        textures[i] = NewQueuedTexture();
        ASSERT_TRUE(textures[i]->InitTexture(8 + i % 5, 8, kTexFormatRGBA32, 0));
        queued[i] = false;
    }
    std::thread loader([&] {
        for (int i = 0; i < kCount; ++i)
        {
            textures[i]->AwakeOnLoadingThread();
            queued[i] = true;
        }
    });
    std::mt19937 random(7);
    std::vector<bool> destroyed(kCount, false);
    for (int step = 0; step < 400; ++step)
    {
        if (random() % 3 == 0)
            Texture2D::ProcessPendingUploads();
        else
        {
            const int i = int(random() % kCount);
            if (queued[i] && !destroyed[i])
            {
                DeleteObjectLocked(textures[i]);
                destroyed[i] = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    loader.join();
    Texture2D::ProcessPendingUploads();
    EXPECT_EQ(Texture2D::GetPendingUploadCount(), 0u);
    for (int i = 0; i < kCount; ++i)
        if (!destroyed[i])
        {
            EXPECT_TRUE(textures[i]->IsUploaded()) << i;
            DeleteObjectLocked(textures[i]);
        }
    SetGfxDevice(nullptr);
}
