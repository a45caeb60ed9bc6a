#include "Classes/Vorel/VideoTexture.h"

#include "Classes/ScreenManager.h"
#include "Classes/Vorel/CMVideoSampling.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Textures/Image.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
const unsigned kGLBGRA = 0x80E1;
const int kGLRGBA = 0x1908;
const unsigned kGLUnsignedByte = 0x1401;
const uint32_t kOpaqueFill = 255; // the bytes FF 00 00 00

std::vector<BaseVideoTexture*>& VideoTextures()
{
    static std::vector<BaseVideoTexture*> list;
    return list;
}

int NextPowerOfTwoSide(int value)
{
    int p = 1;
    while (p < value && p < (1 << 30))
        p <<= 1;
    return p;
}

bool IsNPOTTextureSupported()
{
    return GetGraphicsCaps().npot != 0;
}

// The texture settings every video texture uses: bilinear, clamped, anisotropy 1, no mip maps.
void ApplyVideoTextureParams(TextureID id, int colorSpace)
{
    GLTextureSettings settings;
    settings.m_FilterMode = 1;
    settings.m_WrapMode = 1;
    settings.m_Aniso = 1;
    settings.Apply(id, kTexDim2D, false, colorSpace);
}

// Pixel count of a padded frame, refusing sizes that overflow.
bool PaddedPixelCount(int width, int height, size_t& count)
{
    if (width < 0 || height < 0)
        return false;
    if (width != 0 && size_t(height) > std::numeric_limits<size_t>::max() / 4 / size_t(width))
    {
        VOREL_ERROR("integer overflow in multiplication");
        return false;
    }
    count = size_t(width) * size_t(height);
    return true;
}

struct ExtraCamera
{
    std::string name;
    bool frontFacing;
    ExtraCameraFactory factory;
};

std::vector<ExtraCamera>& ExtraCameras()
{
    static std::vector<ExtraCamera> list;
    return list;
}
}

const CameraSessionPreset kCameraSessionPresets[4] = {{192, 144}, {480, 360}, {640, 480}, {1280, 720}};

BaseVideoTexture::BaseVideoTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    VideoTextures().push_back(this);
}

BaseVideoTexture::~BaseVideoTexture()
{
    FreeFrameBuffer();
    auto& list = VideoTextures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (m_TexID != 0 && IsGfxDeviceCreated())
        GetCurrentGfxDeviceForTexture().DeleteTexture(m_TexID);
}

const std::vector<BaseVideoTexture*>& BaseVideoTexture::GetAllVideoTextures()
{
    return VideoTextures();
}

int BaseVideoTexture::ColorSpaceForUpload() const
{
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

bool BaseVideoTexture::ExtractImage(ImageReference* image, int) const
{
    if (!m_FrameBuffer)
        return false;
    ImageReference source(m_VideoWidth, m_VideoHeight, m_PaddedWidth * 4, GetFrameFormat(), m_FrameBuffer);
    image->BlitImage(source);
    return true;
}

void BaseVideoTexture::AllocateFrameBuffer(int videoWidth, int videoHeight)
{
    FreeFrameBuffer();
    m_VideoWidth = videoWidth;
    m_VideoHeight = videoHeight;
    const bool npot = IsNPOTTextureSupported();
    m_TextureWidth = npot ? videoWidth : NextPowerOfTwoSide(videoWidth);
    m_TextureHeight = npot ? videoHeight : NextPowerOfTwoSide(videoHeight);
    m_PaddedWidth = std::min(videoWidth + 1, m_TextureWidth);
    m_PaddedHeight = std::min(videoHeight + 1, m_TextureHeight);
    if (m_IsReadable)
    {
        size_t count = 0;
        if (!PaddedPixelCount(m_PaddedWidth, m_PaddedHeight, count))
            return;
        m_FrameBuffer = new uint32_t[count];
        std::fill(m_FrameBuffer, m_FrameBuffer + count, kOpaqueFill);
    }
    CreateDeviceTexture(false);
}

void BaseVideoTexture::CreateDeviceTexture(bool uploadFrame)
{
    if (m_IsReadable)
    {
        if (m_PaddedWidth == m_TextureWidth && m_PaddedHeight == m_TextureHeight && m_FrameBuffer)
            UploadWholeTexture(reinterpret_cast<const uint8_t*>(m_FrameBuffer));
        else
        {
            size_t count = 0;
            if (!PaddedPixelCount(m_TextureWidth, m_TextureHeight, count))
                return;
            // Small fills stay on the stack.
            uint32_t small[2000 / sizeof(uint32_t)] = {};
            std::unique_ptr<uint32_t[]> large;
            uint32_t* fill = small;
            if (count * sizeof(uint32_t) >= 2000)
            {
                large.reset(new uint32_t[count]);
                fill = large.get();
            }
            std::fill(fill, fill + count, kOpaqueFill);
            UploadWholeTexture(reinterpret_cast<const uint8_t*>(fill));
            if (uploadFrame)
                UploadFrame();
        }
        m_UpdatedThisFrame = true;
    }
    ApplyVideoTextureParams(m_TexID, ColorSpaceForUpload());
    SetUVScale(float(m_VideoWidth) / float(m_TextureWidth), float(m_VideoHeight) / float(m_TextureHeight));
    NotifyUVScaleChanged();
}

void BaseVideoTexture::UploadWholeTexture(const uint8_t* pixels)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetCurrentGfxDeviceForTexture();
    device.DeleteTexture(m_TexID);
    const int size = m_TextureWidth * m_TextureHeight * 4;
    device.UploadTexture2D(m_TexID, kTexDim2D, pixels, size, m_TextureWidth, m_TextureHeight, GetFrameFormat(), 1, 0, 0,
                           0, ColorSpaceForUpload());
    TextureIDMap::Insert(m_TexID, this);
}

void BaseVideoTexture::UploadFrame()
{
    if (!m_FrameBuffer)
    {
        m_UpdatedThisFrame = !m_IsReadable;
        return;
    }
    const int pw = m_PaddedWidth;
    if (m_VideoHeight < m_PaddedHeight && m_PaddedHeight > 1)
        memcpy(m_FrameBuffer + size_t(m_VideoHeight) * pw, m_FrameBuffer + size_t(m_VideoHeight - 1) * pw,
               size_t(pw) * 4);
    if (m_VideoWidth < pw && pw > 1)
    {
        for (int y = 0; y < m_PaddedHeight; ++y)
        {
            uint32_t* row = m_FrameBuffer + size_t(y) * pw;
            row[m_VideoWidth] = row[m_VideoWidth - 1];
        }
    }
    if (IsGfxDeviceCreated())
        GetCurrentGfxDeviceForTexture().UploadTextureSubData2D(m_TexID, reinterpret_cast<const uint8_t*>(m_FrameBuffer),
                                                               pw * m_PaddedHeight * 4, 0, 0, 0, pw, m_PaddedHeight,
                                                               GetFrameFormat(), ColorSpaceForUpload());
    m_UpdatedThisFrame = true;
}

void BaseVideoTexture::FreeFrameBuffer()
{
    delete[] m_FrameBuffer;
    m_FrameBuffer = nullptr;
}

void BaseVideoTexture::ChangeReadable(bool newValue)
{
    if (CanChangeReadable(newValue))
        m_IsReadable = newValue;
}

void UpdateAllVideoTextures()
{
    std::vector<BaseVideoTexture*> list = VideoTextures();
    for (BaseVideoTexture* t : list)
    {
        t->SetDidUpdateThisFrame(false);
        if (t->IsPlaying())
            t->FetchFrame();
    }
}

void PauseAllVideoTextures()
{
    std::vector<BaseVideoTexture*> list = VideoTextures();
    for (BaseVideoTexture* t : list)
        t->Pause();
}

void StopAllVideoTextures()
{
    std::vector<BaseVideoTexture*> list = VideoTextures();
    for (BaseVideoTexture* t : list)
    {
        t->Stop();
        t->UnloadFromGfxDevice(false);
        t->UploadToGfxDevice();
    }
}

// The capture controller.

MyAVController::~MyAVController()
{
    Stop();
    delete m_Queue;
}

void MyAVController::SetFrameLayout(int videoWidth, int videoHeight, int pitchPixels)
{
    m_LayoutWidth = videoWidth;
    m_LayoutHeight = videoHeight;
    m_LayoutPitch = pitchPixels;
}

void MyAVController::InitCapture(int index, int width, int, int fps, bool readable)
{
    m_ImageBuffer = nullptr;
    m_Width = m_Height = 0;
    m_CVTextureCache = nullptr;
    m_CVTextureCacheTexture = nullptr;
    m_CVImageBuffer = nullptr;

    std::vector<AVCaptureDevice*> devices = AVCaptureDevice::DevicesWithMediaTypeVideo();
    if (index < 0 || size_t(index) >= devices.size())
        return;
    AVCaptureDevice* device = devices[size_t(index)];
    m_CaptureInput = device;
    m_IsFrontFacing = device->Position() == kAVCaptureDevicePositionFront;

    m_CaptureOutput = new AVCaptureVideoDataOutput;
    m_CaptureOutput->SetAlwaysDiscardsLateVideoFrames(true);

    if (device->LockForConfiguration())
    {
        if (device->RespondsToSetActiveVideoMinFrameDuration())
        {
            double best = std::numeric_limits<double>::infinity();
            for (const AVFrameRateRange& range : device->ActiveFormatFrameRateRanges())
            {
                double clamped = fps > range.maxFrameRate ? range.maxFrameRate
                                 : fps > range.minFrameRate ? double(fps)
                                                            : range.minFrameRate;
                double distance = std::abs(double(fps) - clamped);
                if (distance < best)
                {
                    best = distance;
                    device->SetActiveVideoMinFrameDuration(range.MinFrameDuration());
                    device->SetActiveVideoMaxFrameDuration(range.MaxFrameDuration());
                }
            }
        }
        else if (fps > 0)
            m_CaptureOutput->SetMinFrameDuration(1.0 / fps);
        device->UnlockForConfiguration();
    }

    if (readable)
    {
        m_Queue = new CaptureQueue("cameraQueue");
        m_CaptureOutput->SetSampleBufferDelegate(this, m_Queue);
    }
    else
        m_CaptureOutput->SetSampleBufferDelegate(this, nullptr);
    m_CaptureOutput->SetPixelFormat(kCVPixelFormatType_32BGRA);

    m_CaptureSession = new AVCaptureSession;
    m_CaptureSession->AddInput(device);
    m_CaptureSession->AddOutput(m_CaptureOutput);

    const CameraSessionPreset* chosen = nullptr;
    for (const CameraSessionPreset& p : kCameraSessionPresets)
    {
        if (!chosen || std::abs(p.width - width) < std::abs(chosen->width - width))
        {
            if (m_CaptureSession->CanSetSessionPreset(p.width, p.height))
                chosen = &p;
        }
    }
    if (chosen)
        m_CaptureSession->SetSessionPreset(chosen->width, chosen->height);
}

void MyAVController::InitTexture(uint32_t* frameBuffer)
{
    if (frameBuffer)
    {
        m_ImageBuffer = frameBuffer;
        m_CVTextureCache = nullptr;
    }
    else
        m_CVTextureCache = CreateCVTextureCache();
}

void MyAVController::CaptureOutputDidOutputSampleBuffer(AVCaptureVideoDataOutput*, CMSampleBuffer* sample)
{
    std::lock_guard<std::mutex> lock(m_FrameLock);
    if (m_CVImageBuffer)
    {
        CVPixelBufferRelease(m_CVImageBuffer);
        m_CVImageBuffer = nullptr;
    }
    CVPixelBuffer* buffer = CMSampleBufferGetImageBuffer(sample);
    if (m_CVTextureCache)
        m_CVImageBuffer = CVPixelBufferRetain(buffer);
    CopyPixelBufferFlipped(buffer, m_Width, m_Height, m_ImageBuffer, m_LayoutPitch, m_LayoutWidth, m_LayoutHeight);
    m_IsUpdated = true;
}

void MyAVController::UpdateTexture(TextureID textureID)
{
    if (!m_CVTextureCache)
        return;
    if (m_CVTextureCacheTexture)
    {
        CVOpenGLESTextureRelease(m_CVTextureCacheTexture);
        m_CVTextureCacheTexture = nullptr;
        FlushCVTextureCache(m_CVTextureCache);
    }
    m_CVTextureCacheTexture = CreateTextureFromCVTextureCache(m_CVTextureCache, m_CVImageBuffer, int(m_Width),
                                                              int(m_Height), kGLBGRA, kGLRGBA, kGLUnsignedByte);
    if (!m_CVTextureCacheTexture)
        return;
    const NativeHandle name = NativeHandle(GetCVTextureName(m_CVTextureCacheTexture));
    if (GLTextureNameMap::Find(textureID) == name)
        return;
    GLTextureNameMap::Register(textureID, name);
    m_MappedTextureID = textureID;
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetCurrentGfxDeviceForTexture();
        device.SetTexture(kShaderFragment, 0, 0, textureID, kTexDim2D, 0.0f);
    }
    ApplyVideoTextureParams(textureID, 0);
}

void MyAVController::Start()
{
    if (m_CaptureSession)
        m_CaptureSession->StartRunning();
}

void MyAVController::Pause()
{
    if (m_CaptureSession)
        m_CaptureSession->StopRunning();
}

void MyAVController::Stop()
{
    if (m_CaptureSession)
    {
        m_CaptureSession->StopRunning();
        m_CaptureSession->RemoveInput();
        m_CaptureSession->RemoveOutput();
        delete m_CaptureSession;
        m_CaptureSession = nullptr;
    }
    delete m_CaptureOutput;
    m_CaptureOutput = nullptr;
    m_CaptureInput = nullptr;
    // The engine texture ID must not keep naming a GL texture the cache is about to free.
    if (m_MappedTextureID != 0 && m_CVTextureCacheTexture &&
        GLTextureNameMap::Find(m_MappedTextureID) == NativeHandle(CVOpenGLESTextureGetName(m_CVTextureCacheTexture)))
        GLTextureNameMap::Remove(m_MappedTextureID);
    m_MappedTextureID = 0;
    if (m_CVTextureCacheTexture)
    {
        CVOpenGLESTextureRelease(m_CVTextureCacheTexture);
        m_CVTextureCacheTexture = nullptr;
    }
    if (m_CVTextureCache)
    {
        CVOpenGLESTextureCacheRelease(m_CVTextureCache);
        m_CVTextureCache = nullptr;
    }
    if (m_CVImageBuffer)
    {
        CVPixelBufferRelease(m_CVImageBuffer);
        m_CVImageBuffer = nullptr;
    }
    m_ImageBuffer = nullptr;
}

// The camera texture.

WebCamTexture::~WebCamTexture()
{
    if (m_CaptureCreated)
        Stop();
}

void WebCamTexture::CreateCaptureController()
{
    int index = FindCameraDevice(this, m_DeviceName);
    if (index == -1)
        return;
    m_Controller = new MyAVController*(new MyAVController);
    (*m_Controller)->InitCapture(index, m_RequestedWidth, m_RequestedHeight, int(m_RequestedFPS), m_IsReadable);
    m_CaptureCreated = true;
}

void WebCamTexture::Play()
{
    if (!m_CaptureCreated)
        CreateCaptureController();
    if (m_CaptureCreated)
        (*m_Controller)->Start();
    BaseVideoTexture::Play();
}

void WebCamTexture::Pause()
{
    if (MyAVController* controller = GetController())
        controller->Pause();
    BaseVideoTexture::Pause();
}

void WebCamTexture::Stop()
{
    if (m_CaptureCreated)
    {
        (*m_Controller)->Stop();
        delete *m_Controller;
        delete m_Controller;
        m_Controller = nullptr;
        m_CaptureCreated = false;
        FreeFrameBuffer();
    }
    BaseVideoTexture::Stop();
}

void WebCamTexture::FetchFrame()
{
    MyAVController* controller = GetController();
    if (!controller)
        return;
    std::lock_guard<std::mutex> lock(controller->GetFrameLock());
    if (!controller->IsUpdated())
        return;
    if (controller->NeedInitTexture())
    {
        AllocateFrameBuffer(int(controller->GetWidth()), int(controller->GetHeight()));
        controller->SetFrameLayout(m_VideoWidth, m_VideoHeight, m_PaddedWidth);
        controller->InitTexture(m_FrameBuffer);
    }
    controller->UpdateTexture(m_TexID);
    UploadFrame();
    controller->ClearUpdated();
}

int WebCamTexture::GetRotationAngle() const
{
    const MyAVController* controller = GetController();
    const bool front = controller && controller->IsFrontFacing();
    ScreenManager* screen = GetScreenManager();
    switch (screen ? screen->GetScreenOrientation() : 0)
    {
        case 1: return 90;
        case 2: return 270;
        case 3: return front ? 180 : 0;
        case 4: return front ? 0 : 180;
        default: return 0;
    }
}

bool WebCamTexture::IsVerticallyMirrored() const
{
    const MyAVController* controller = GetController();
    if (!controller || !controller->GetCVTextureCacheTexture())
        return false;
    return CVOpenGLESTextureIsFlipped(controller->GetCVTextureCacheTexture());
}

bool WebCamTexture::CanChangeReadable(bool newValue) const
{
    if (IsPlaying())
    {
        VOREL_ERROR("Can't change readable state while already playing.");
        return false;
    }
    if (newValue)
        return true;
    if (IsCVTextureCacheSupported())
        return true;
    VOREL_WARNING("Can't change readable state because CVOpenGLESTextureCache is not supported.");
    return false;
}

std::string WebCamTexture::GetDeviceName() const
{
    if (!m_DeviceName.empty())
        return m_DeviceName;
    std::vector<CameraDevice> list;
    EnumerateCameraDevices(list);
    if (!list.empty())
        return list[0].name;
    return "no camera available.";
}

VOREL_IMPLEMENT_CLASS(WebCamTexture, nullptr, nullptr, nullptr)

// Camera lists.

std::string MakeCameraNameUnique(const std::string& name, const std::vector<CameraDevice>& list)
{
    auto taken = [&list](const std::string& n) {
        for (const CameraDevice& d : list)
        {
            if (d.name == n)
                return true;
        }
        return false;
    };
    if (!taken(name))
        return name;
    for (int i = 1;; ++i)
    {
        std::string candidate = name + FormatString(" %d", i);
        if (!taken(candidate))
            return candidate;
    }
}

void EnumerateCameraDevices(std::vector<CameraDevice>& list)
{
    list.clear();
    for (AVCaptureDevice* device : AVCaptureDevice::DevicesWithMediaTypeVideo())
    {
        CameraDevice entry;
        entry.name = MakeCameraNameUnique(device->LocalizedName(), list);
        entry.frontFacing = device->Position() == kAVCaptureDevicePositionFront;
        list.push_back(entry);
    }
}

int FindCameraDevice(const BaseWebCamTexture*, const std::string& deviceName)
{
    std::vector<CameraDevice> list;
    EnumerateCameraDevices(list);
    if (!deviceName.empty())
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (list[i].name == deviceName)
                return int(i);
        }
        VOREL_ERROR(std::string("Cannot find webcam device ") + deviceName + ".");
        return -1;
    }
    if (!list.empty())
        return 0;
    VOREL_ERROR("No available webcams are found. Either there is no webcam connected, or they are all in use by "
                "other applications (such as a video-call program).");
    return -1;
}

void CopyPixelBufferFlipped(CVPixelBuffer* buffer, uint32_t& width, uint32_t& height, uint32_t* destination,
                            int pitchPixels, int maxWidth, int maxHeight)
{
    width = uint32_t(CVPixelBufferGetWidth(buffer));
    height = uint32_t(CVPixelBufferGetHeight(buffer));
    if (!destination)
        return;
    CVPixelBufferLockBaseAddress(buffer);
    const uint8_t* base = CVPixelBufferGetBaseAddress(buffer);
    const size_t sourcePitch = CVPixelBufferGetBytesPerRow(buffer);
    const int copyWidth = maxWidth > 0 ? std::min(int(width), maxWidth) : int(width);
    const int rows = maxHeight > 0 ? std::min(int(height), maxHeight) : int(height);
    const size_t pitch = size_t(pitchPixels > 0 ? pitchPixels : copyWidth);
    for (int y = 0; y < rows; ++y)
        memcpy(destination + size_t(y) * pitch, base + size_t(height - 1 - uint32_t(y)) * sourcePitch,
               size_t(copyWidth) * 4);
    CVPixelBufferUnlockBaseAddress(buffer);
}

void AddExtraCameraDevice(const std::string& name, bool frontFacing, ExtraCameraFactory factory)
{
    ExtraCameras().push_back(ExtraCamera{name, frontFacing, factory});
}

void AppendExtraCameraDevices(std::vector<CameraDevice>& list)
{
    for (const ExtraCamera& e : ExtraCameras())
        list.push_back(CameraDevice{e.name, e.frontFacing});
}

bool IsExtraCameraDevice(const std::string& name)
{
    for (const ExtraCamera& e : ExtraCameras())
    {
        if (e.name == name)
            return true;
    }
    return false;
}

BaseWebCamTexture* CreateExtraCameraTexture(const std::string& name)
{
    for (const ExtraCamera& e : ExtraCameras())
    {
        if (e.name == name)
            return e.factory();
    }
    return nullptr;
}

namespace
{
void RegisterVideoTextureClassImplementations()
{
    RegisterClassImplementation(WebCamTexture::GetClassImplementation());
}
}

void RegisterVideoTextureClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddModuleClassRegistrationHook(&RegisterVideoTextureClassImplementations);
}
