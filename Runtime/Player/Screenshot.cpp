#include "Runtime/Player/Screenshot.h"

#include "Runtime/Core/Files/PlatformFolders.h"
#include "Platform/Host/SafeFileWrite.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace ScreenshotDetail
{
const char* const kCaptureFailed = "Failed to capture screen shot";

// The pending request (main thread): a path inside the Documents folder, empty when none is.
std::string g_PendingPath;
int g_SuperSize = 0;

struct ScreenshotJob
{
    std::string path;
    std::unique_ptr<Image> image;
};

Thread& Writer()
{
    static Thread writer;
    return writer;
}

// The writer hands its RGBA image back when done, so the next capture of the same size reads
// into memory already paged in instead of a fresh multi-megabyte allocation.
std::mutex g_SpareMutex;
std::unique_ptr<Image> g_SpareImage;

std::unique_ptr<Image> NewCaptureImage(int width, int height)
{
    {
        std::lock_guard<std::mutex> lock(g_SpareMutex);
        if (g_SpareImage && g_SpareImage->GetWidth() == width && g_SpareImage->GetHeight() == height)
            return std::move(g_SpareImage);
    }
    return std::unique_ptr<Image>(new Image(width, height, kTexFormatRGBA32));
}

// The test latch of the writer.
std::mutex g_HoldMutex;
std::condition_variable g_HoldChanged;
bool g_Held = false;

void WaitWhileHeld()
{
    std::unique_lock<std::mutex> lock(g_HoldMutex);
    g_HoldChanged.wait(lock, [] { return !g_Held; });
}

void* WriteScreenshotFile(void* userData)
{
    std::unique_ptr<ScreenshotJob> job(static_cast<ScreenshotJob*>(userData));
    WaitWhileHeld();
    // Encoded straight from the captured rows (bottom row first, as read): the encoder skips the
    // alpha bytes, so neither thread makes an RGB copy.
    DynamicArray<uint8_t> png;
    const bool encoded = ConvertRGBA32ImageToRGBPNGBuffer(*job->image, png);
    {
        std::lock_guard<std::mutex> lock(g_SpareMutex);
        g_SpareImage = std::move(job->image);
    }
    std::string error;
    // The new file replaces the old one only once it is complete on disk.
    const bool written = encoded && WriteFileAtomically(job->path, std::string(png.begin(), png.end()), error);
    if (!written)
        VOREL_ERROR("Failed to store screen shot");
    return nullptr;
}

struct RememberedCamera
{
    int instanceID;
    Rectf normalizedRect;
};

struct RememberedTexture
{
    int instanceID;
    float mipBias;
};

// Renders the cameras n x n times with shifted projections and interleaves the tiles into result.
void CaptureSuperSized(int x, int y, int width, int height, int n, Image& result)
{
    RenderManager& renderManager = GetRenderManager();
    Image tile(width, height, kTexFormatRGBA32);

    std::vector<RememberedCamera> cameras;
    for (RenderManagerCamera* camera : renderManager.GetCameras())
        cameras.push_back({camera->GetInstanceID(), camera->GetNormalizedViewportRect()});

    int anisoMin = 1, anisoMax = 1;
    GetUserAnisoLimits(anisoMin, anisoMax);
    SetUserAnisoLimits(16, 16);

    // Finer sampling per tile: sharper mip levels, by the tile grid's share of a pixel.
    const float biasShift = 1.0f + std::log2(float(n));
    std::vector<RememberedTexture> textures;
    std::vector<Object*> objects;
    FindObjectsOfClassID(ClassID::Texture, &objects, false);
    for (Object* object : objects)
    {
        Texture& texture = *static_cast<Texture*>(object);
        textures.push_back({texture.GetInstanceID(), texture.GetSettings().m_MipBias});
        if (texture.HasMipMap())
            texture.GetSettings().m_MipBias -= biasShift;
        texture.ApplySettings();
    }

    const size_t rowBytes = size_t(width) * 4;
    for (int u = 0; u < n; ++u)
    {
        for (int j = 0; j < n; ++j)
        {
            for (const RememberedCamera& remembered : cameras)
            {
                RenderManagerCamera* camera = renderManager.FindCamera(remembered.instanceID);
                if (!camera)
                    continue;
                camera->ResetProjectionMatrix();
                const Rectf viewport = camera->GetScreenViewportRect();
                const float dx = (float(j) / float(n) - 0.5f) / (0.5f * viewport.width);
                const float dy = (float(u) / float(n) - 0.5f) / (0.5f * viewport.height);
                Matrix4x4f projection = camera->GetProjectionMatrix();
                if (camera->GetOrthographic())
                {
                    projection.Get(0, 3) -= dx;
                    projection.Get(1, 3) -= dy;
                }
                else
                {
                    projection.Get(0, 2) += dx;
                    projection.Get(1, 2) += dy;
                }
                camera->SetProjectionMatrix(projection);
            }
            PlayerHook::RenderManagerRenderCameras();
            PlayerHook::GUIManagerDoRepaint();
            GetGfxDevice().CaptureScreenshot(x, y, width, height, tile.GetImageData());
            for (int row = 0; row < height; ++row)
            {
                const uint32_t* from = reinterpret_cast<const uint32_t*>(tile.GetImageData() + row * rowBytes);
                uint32_t* to = reinterpret_cast<uint32_t*>(result.GetRowPtr(row * n + u)) + j;
                for (int column = 0; column < width; ++column)
                    to[column * n] = from[column];
            }
        }
    }

    SetUserAnisoLimits(anisoMin, anisoMax);
    for (const RememberedTexture& remembered : textures)
    {
        if (Texture* texture = InstanceIDToObjectOfClass<Texture>(remembered.instanceID))
        {
            texture->GetSettings().m_MipBias = remembered.mipBias;
            texture->ApplySettings();
        }
    }
    for (const RememberedCamera& remembered : cameras)
    {
        if (RenderManagerCamera* camera = renderManager.FindCamera(remembered.instanceID))
        {
            camera->SetNormalizedViewportRect(remembered.normalizedRect);
            camera->ResetProjectionMatrix();
        }
    }
}

std::unique_ptr<Image> CaptureImage()
{
    const Rectf& window = GetRenderManager().GetWindowRect();
    const int x = int(window.x), y = int(window.y), width = int(window.width), height = int(window.height);
    const int n = g_SuperSize;
    if (width <= 0 || height <= 0 || !IsGfxDeviceCreated())
        return nullptr;
    if (n < 2)
    {
        std::unique_ptr<Image> image = NewCaptureImage(width, height);
        if (!GetGfxDevice().CaptureScreenshot(x, y, width, height, image->GetImageData()))
            return nullptr;
        return image;
    }
    // The result holds n^2 screens: refuse what no texture could hold rather than gigabytes.
    if (int64_t(width) * n > kMaxScreenshotSide || int64_t(height) * n > kMaxScreenshotSide)
        return nullptr;
    std::unique_ptr<Image> image = NewCaptureImage(width * n, height * n);
    CaptureSuperSized(x, y, width, height, n, *image);
    return image;
}
} // namespace ScreenshotDetail

using namespace ScreenshotDetail;

void Application::CaptureScreenshot(const std::string& fileName, int superSize)
{
    // Inside the Documents folder whatever the name: leading slashes are dropped, ".." refused.
    const std::string documents = GetDocumentsFolderPath();
    size_t first = 0;
    while (first < fileName.size() && fileName[first] == '/')
        ++first;
    const std::string name = fileName.substr(first);
    if (name.empty() || documents.empty() || HasParentPathComponent(name))
    {
        VOREL_ERROR(std::string(kCaptureFailed) + ": " + fileName);
        return;
    }
    g_PendingPath = AppendPathName(documents, name);
    g_SuperSize = std::min(std::max(superSize, 0), 16);
}

bool IsScreenshotPending()
{
    return !g_PendingPath.empty();
}

void TakeScreenshot()
{
    if (!IsScreenshotPending())
        return;
    std::unique_ptr<Image> image = CaptureImage();
    if (image)
    {
        std::unique_ptr<ScreenshotJob> job(new ScreenshotJob);
        job->path = g_PendingPath;
        job->image = std::move(image);
        JoinScreenshotWriter();
        if (Writer().Run(&WriteScreenshotFile, job.get()))
            job.release();
        else
            VOREL_ERROR("Failed to store screen shot");
    }
    else
    {
        VOREL_ERROR(kCaptureFailed);
    }
    g_PendingPath.clear();
    g_SuperSize = 0;
}

void JoinScreenshotWriter()
{
    Writer().WaitForExit(true);
}

void WaitForScreenshotWriter()
{
    JoinScreenshotWriter();
    std::lock_guard<std::mutex> lock(g_SpareMutex);
    g_SpareImage.reset();
}

void RegisterScreenshotPlayerHooks()
{
    GetPlayerLoopHooks().WaitForScreenshotWriter = &WaitForScreenshotWriter;
}

void SetScreenshotWriterHeld(bool held)
{
    {
        std::lock_guard<std::mutex> lock(g_HoldMutex);
        g_Held = held;
    }
    g_HoldChanged.notify_all();
}

std::string GetPendingScreenshotPath()
{
    return g_PendingPath;
}

int GetPendingScreenshotSuperSize()
{
    return g_SuperSize;
}
