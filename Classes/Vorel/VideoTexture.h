#pragma once

// Video textures: a Texture whose pixels come from a stream of video frames. BaseVideoTexture holds
// the frame and GPU sizes, the optional CPU copy of the frame (readable textures), the frame upload,
// the playing state and the list of live video textures the player drives once per frame. The
// camera texture (WebCamTexture, class 158) runs a capture session through MyAVController: a
// readable texture gets each frame copied into its frame buffer on the serial queue "cameraQueue"
// and uploads it on the main thread; a non-readable one gets frames on the main thread and hands
// the camera's pixel buffer to GL through the video texture cache (CMVideoSampling.h).
// Main thread, except the controller's frame callback on "cameraQueue".

#include "Platform/Media/AVCapture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureFormat.h"

#include <mutex>
#include <string>
#include <vector>

class BaseVideoTexture : public Texture
{
public:
    BaseVideoTexture(MemoryLabel label, ObjectCreationMode mode);
    ~BaseVideoTexture() override;

    // Texture slots.
    size_t GetRuntimeMemorySize() const override { return size_t(m_TextureWidth) * size_t(m_TextureHeight) * 4; }
    int GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference* image, int imageIndex) const override;
    int GetDataWidth() const override { return m_VideoWidth; }
    int GetDataHeight() const override { return m_VideoHeight; }
    bool HasMipMap() const override { return false; }
    int CountUploadMipmaps() const override { return 1; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}

    virtual void FetchFrame() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }
    virtual void ReservedVideoSlot1(int) {}
    virtual void ReservedVideoSlot2(int) {}
    virtual int GetRotationAngle() const { return 0; }
    virtual bool IsVerticallyMirrored() const { return false; }
    virtual TextureFormat GetFrameFormat() const { return kTexFormatARGB32; }
    // Turning readable on is allowed, off is refused.
    virtual bool CanChangeReadable(bool newValue) const { return newValue; }
    virtual bool HasCaptureSource() const = 0;

    // Sizes the texture for frames of the given size, allocates the frame buffer when readable and
    // creates the GPU texture (without the frame).
    void AllocateFrameBuffer(int videoWidth, int videoHeight);
    void CreateDeviceTexture(bool uploadFrame);
    void UploadWholeTexture(const uint8_t* pixels);
    void UploadFrame();
    void FreeFrameBuffer();
    void ChangeReadable(bool newValue);

    uint32_t* GetFrameBuffer() const { return m_FrameBuffer; }
    int GetVideoWidth() const { return m_VideoWidth; }
    int GetVideoHeight() const { return m_VideoHeight; }
    int GetTextureWidth() const { return m_TextureWidth; }
    int GetTextureHeight() const { return m_TextureHeight; }
    int GetPaddedWidth() const { return m_PaddedWidth; }
    int GetPaddedHeight() const { return m_PaddedHeight; }
    bool IsReadable() const { return m_IsReadable; }
    bool DidUpdateThisFrame() const { return m_UpdatedThisFrame; }
    void SetDidUpdateThisFrame(bool updated) { m_UpdatedThisFrame = updated; }

    // The list of live video textures, in construction order.
    static const std::vector<BaseVideoTexture*>& GetAllVideoTextures();

protected:
    uint32_t* m_FrameBuffer = nullptr;
    int32_t m_VideoWidth = 16, m_VideoHeight = 16;
    int32_t m_TextureWidth = 16, m_TextureHeight = 16;
    int32_t m_PaddedWidth = 0, m_PaddedHeight = 0;
    bool m_IsPlaying = false;
    bool m_UpdatedThisFrame = false;
    bool m_IsReadable = true;

private:
    int ColorSpaceForUpload() const;
};

// The three movie-texture hooks: once per frame, at a scene load, at player clean-up.
void UpdateAllVideoTextures();
void PauseAllVideoTextures();
void StopAllVideoTextures();

class BaseWebCamTexture : public BaseVideoTexture
{
public:
    BaseWebCamTexture(MemoryLabel label, ObjectCreationMode mode) : BaseVideoTexture(label, mode) {}

    int GetRequestedWidth() const { return m_RequestedWidth; }
    void SetRequestedWidth(int width) { m_RequestedWidth = width; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    void SetRequestedHeight(int height) { m_RequestedHeight = height; }
    float GetRequestedFPS() const { return m_RequestedFPS; }
    void SetRequestedFPS(float fps) { m_RequestedFPS = fps; }
    const std::string& GetStoredDeviceName() const { return m_DeviceName; }
    void SetDeviceName(const std::string& name) { m_DeviceName = name; }

protected:
    int32_t m_RequestedWidth = 0;
    int32_t m_RequestedHeight = 0;
    float m_RequestedFPS = 0;
    std::string m_DeviceName;
};

// The capture controller of one camera texture.
class MyAVController : public AVCaptureVideoDataOutputSampleBufferDelegate
{
public:
    MyAVController() = default;
    ~MyAVController() override;
    MyAVController(const MyAVController&) = delete;
    MyAVController& operator=(const MyAVController&) = delete;

    void InitCapture(int index, int width, int height, int fps, bool readable);
    bool NeedInitTexture() const { return !m_CVTextureCache && !m_ImageBuffer; }
    void InitTexture(uint32_t* frameBuffer);
    void CaptureOutputDidOutputSampleBuffer(AVCaptureVideoDataOutput* output, CMSampleBuffer* sample) override;
    // The zero-copy path: maps the engine texture ID to the cache's GL name of the last frame.
    void UpdateTexture(TextureID textureID);
    void Start();
    void Pause();
    void Stop();

    AVCaptureSession* CaptureSession() const { return m_CaptureSession; }
    AVCaptureDevice* CaptureInput() const { return m_CaptureInput; }
    AVCaptureVideoDataOutput* CaptureOutput() const { return m_CaptureOutput; }
    CVOpenGLESTexture* GetCVTextureCacheTexture() const { return m_CVTextureCacheTexture; }
    CaptureQueue* GetQueue() const { return m_Queue; }
    bool IsFrontFacing() const { return m_IsFrontFacing; }

    // The lock between the frame callback and the main thread's size-and-upload step.
    std::mutex& GetFrameLock() { return m_FrameLock; }
    bool IsUpdated() const { return m_IsUpdated; } // under the frame lock
    void ClearUpdated() { m_IsUpdated = false; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    // The video size the frame copy cuts frames to and the row pitch in pixels (main thread sets
    // them with InitTexture, under the frame lock).
    void SetFrameLayout(int videoWidth, int videoHeight, int pitchPixels);

private:
    AVCaptureSession* m_CaptureSession = nullptr;
    AVCaptureDevice* m_CaptureInput = nullptr;
    AVCaptureVideoDataOutput* m_CaptureOutput = nullptr;
    uint32_t* m_ImageBuffer = nullptr;
    CVOpenGLESTextureCache* m_CVTextureCache = nullptr;
    CVOpenGLESTexture* m_CVTextureCacheTexture = nullptr;
    CVPixelBuffer* m_CVImageBuffer = nullptr;
    uint32_t m_Width = 0, m_Height = 0;
    bool m_IsUpdated = false;
    bool m_IsFrontFacing = false;

    CaptureQueue* m_Queue = nullptr;
    std::mutex m_FrameLock;
    int m_LayoutWidth = 0, m_LayoutHeight = 0, m_LayoutPitch = 0;
    TextureID m_MappedTextureID = 0;
};

class WebCamTexture : public BaseWebCamTexture
{
    VOREL_OBJECT_CLASS(WebCamTexture, BaseWebCamTexture)

public:
    WebCamTexture(MemoryLabel label, ObjectCreationMode mode) : BaseWebCamTexture(label, mode) {}
    ~WebCamTexture() override;
    size_t GetRuntimeMemorySize() const override { return BaseVideoTexture::GetRuntimeMemorySize(); }

    void FetchFrame() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    int GetRotationAngle() const override;
    bool IsVerticallyMirrored() const override;
    TextureFormat GetFrameFormat() const override { return kTexFormatBGRA32; }
    bool CanChangeReadable(bool newValue) const override;
    bool HasCaptureSource() const override { return m_CaptureCreated; }

    void CreateCaptureController();
    std::string GetDeviceName() const;
    MyAVController* GetController() const { return m_Controller ? *m_Controller : nullptr; }

private:
    bool m_CaptureCreated = false;
    MyAVController** m_Controller = nullptr;
};

struct CameraDevice
{
    std::string name;
    bool frontFacing;
};

// The four capture presets, in order.
struct CameraSessionPreset
{
    int width, height;
};
extern const CameraSessionPreset kCameraSessionPresets[4];

void EnumerateCameraDevices(std::vector<CameraDevice>& list);
int FindCameraDevice(const BaseWebCamTexture* texture, const std::string& deviceName);
std::string MakeCameraNameUnique(const std::string& name, const std::vector<CameraDevice>& list);
// Stores the buffer's size; with a destination, copies the rows bottom-up, each width x 4 bytes,
// pitchPixels apart, cut to maxWidth x maxHeight (0 = no cut).
void CopyPixelBufferFlipped(CVPixelBuffer* buffer, uint32_t& width, uint32_t& height, uint32_t* destination,
                            int pitchPixels, int maxWidth, int maxHeight);

// Additional named camera sources (the engine adds none).
typedef BaseWebCamTexture* (*ExtraCameraFactory)();
void AddExtraCameraDevice(const std::string& name, bool frontFacing, ExtraCameraFactory factory);
void AppendExtraCameraDevices(std::vector<CameraDevice>& list);
bool IsExtraCameraDevice(const std::string& name);
BaseWebCamTexture* CreateExtraCameraTexture(const std::string& name);

// Adds WebCamTexture to the object model's start-up registration (once).
void RegisterVideoTextureClasses();
