#include "Platform/Media/AVCapture.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostDevice.h"

#include <algorithm>
#include <memory>
#include <pthread.h>

CaptureQueue::CaptureQueue(const std::string& name) : m_Name(name)
{
    m_Thread = std::thread([this] { Run(); });
}

CaptureQueue::~CaptureQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Quit = true;
    }
    m_Changed.notify_all();
    m_Thread.join();
}

void CaptureQueue::Async(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Work.push_back(std::move(work));
    }
    m_Changed.notify_all();
}

bool CaptureQueue::IsBusy() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Running || !m_Work.empty();
}

void CaptureQueue::WaitUntilIdle() const
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return !m_Running && m_Work.empty(); });
}

std::string CaptureQueue::GetThreadName() const
{
    char name[32] = {};
    pthread_getname_np(const_cast<std::thread&>(m_Thread).native_handle(), name, sizeof(name));
    return name;
}

void CaptureQueue::Run()
{
    pthread_setname_np(pthread_self(), m_Name.substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Changed.wait(lock, [this] { return m_Quit || !m_Work.empty(); });
        if (m_Work.empty())
            return;
        std::function<void()> work = std::move(m_Work.front());
        m_Work.pop_front();
        m_Running = true;
        lock.unlock();
        work();
        lock.lock();
        m_Running = false;
        m_Changed.notify_all();
    }
}

struct AVCaptureDeviceList
{
    std::vector<HostCameraProfile> source;
    std::vector<std::unique_ptr<AVCaptureDevice>> devices;
    // Devices of earlier profiles stay alive: sessions may still point at them.
    std::vector<std::unique_ptr<AVCaptureDevice>> retired;

    static bool SameCameras(const std::vector<HostCameraProfile>& a, const std::vector<HostCameraProfile>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
        {
            if (a[i].name != b[i].name || a[i].frontFacing != b[i].frontFacing || a[i].presets != b[i].presets ||
                a[i].frameRateRanges != b[i].frameRateRanges || a[i].lockSucceeds != b[i].lockSucceeds)
                return false;
        }
        return true;
    }

    void Refresh()
    {
        const std::vector<HostCameraProfile>& cameras = HostDevice::Current().GetProfile().cameras;
        if (!devices.empty() && SameCameras(cameras, source))
            return;
        for (auto& d : devices)
            retired.push_back(std::move(d));
        devices.clear();
        source = cameras;
        for (const HostCameraProfile& c : cameras)
        {
            std::unique_ptr<AVCaptureDevice> device(new AVCaptureDevice);
            device->m_Name = c.name;
            device->m_Front = c.frontFacing;
            device->m_LockSucceeds = c.lockSucceeds;
            device->m_Presets = c.presets;
            for (const auto& r : c.frameRateRanges)
                device->m_Ranges.push_back(AVFrameRateRange{r.first, r.second});
            devices.push_back(std::move(device));
        }
    }
};

namespace
{
AVCaptureDeviceList& DeviceList()
{
    static AVCaptureDeviceList list;
    return list;
}

std::vector<AVCaptureSession*>& RunningSessions()
{
    static std::vector<AVCaptureSession*> sessions;
    return sessions;
}
}

std::vector<AVCaptureDevice*> AVCaptureDevice::DevicesWithMediaTypeVideo()
{
    DeviceList().Refresh();
    std::vector<AVCaptureDevice*> result;
    for (auto& d : DeviceList().devices)
        result.push_back(d.get());
    return result;
}

bool AVCaptureDevice::LockForConfiguration()
{
    if (!m_LockSucceeds)
        return false;
    m_Locked = true;
    return true;
}

bool AVCaptureDevice::AcceptsPreset(int width, int height) const
{
    return std::find(m_Presets.begin(), m_Presets.end(), std::make_pair(width, height)) != m_Presets.end();
}

void AVCaptureVideoDataOutput::SetSampleBufferDelegate(AVCaptureVideoDataOutputSampleBufferDelegate* delegate,
                                                       CaptureQueue* queue)
{
    m_Delegate = delegate;
    m_Queue = queue;
}

AVCaptureSession::AVCaptureSession() = default;

AVCaptureSession::~AVCaptureSession()
{
    StopRunning();
}

bool AVCaptureSession::CanSetSessionPreset(int width, int height) const
{
    return m_Device && m_Device->AcceptsPreset(width, height);
}

void AVCaptureSession::SetSessionPreset(int width, int height)
{
    if (!CanSetSessionPreset(width, height))
        return;
    m_Width = width;
    m_Height = height;
}

uint64_t AVCaptureSession::FrameDurationNanoseconds() const
{
    double seconds = 1.0 / 30.0;
    if (m_Device && m_Device->ActiveVideoMinFrameDuration() > 0)
        seconds = m_Device->ActiveVideoMinFrameDuration();
    else if (m_Output && m_Output->GetMinFrameDuration() > 0)
        seconds = m_Output->GetMinFrameDuration();
    uint64_t ns = uint64_t(seconds * 1e9 + 0.5);
    return ns ? ns : 1;
}

void AVCaptureSession::StartRunning()
{
    if (m_Running || !m_Device || !m_Output)
        return;
    m_Running = true;
    m_StartTime = HostAbsoluteTime();
    m_LastFrame = -1;
    RunningSessions().push_back(this);
    m_SourceToken = HostRunLoop::AddSource([this] { Poll(); });
}

void AVCaptureSession::StopRunning()
{
    if (!m_Running)
        return;
    m_Running = false;
    HostRunLoop::RemoveSource(m_SourceToken);
    m_SourceToken = -1;
    auto& sessions = RunningSessions();
    sessions.erase(std::remove(sessions.begin(), sessions.end(), this), sessions.end());
    if (m_Output && m_Output->GetQueue())
        m_Output->GetQueue()->WaitUntilIdle();
}

bool AVCaptureSession::Poll()
{
    if (!m_Running || !m_Output || !m_Output->GetDelegate())
        return false;
    uint64_t duration = FrameDurationNanoseconds();
    int64_t frame = int64_t((HostAbsoluteTime() - m_StartTime) / duration);
    if (frame <= m_LastFrame)
        return false;
    m_Dropped += frame - m_LastFrame - 1;
    m_LastFrame = frame;
    CaptureQueue* queue = m_Output->GetQueue();
    if (queue && queue->IsBusy() && m_Output->AlwaysDiscardsLateVideoFrames())
    {
        ++m_Dropped;
        return false;
    }
    CVPixelBuffer* buffer = nullptr;
    if (CVPixelBufferCreate(m_Width, m_Height, kCVPixelFormatType_32BGRA, &buffer) != kCVReturnSuccess)
        return false;
    FillCaptureTestPattern(buffer, uint32_t(frame));
    CMSampleBuffer* sample = CMSampleBufferCreateForImageBuffer(buffer, int64_t(m_StartTime + uint64_t(frame) * duration));
    CVPixelBufferRelease(buffer);
    AVCaptureVideoDataOutput* output = m_Output;
    AVCaptureVideoDataOutputSampleBufferDelegate* delegate = output->GetDelegate();
    if (queue)
    {
        queue->Async([output, delegate, sample] {
            delegate->CaptureOutputDidOutputSampleBuffer(output, sample);
            CMSampleBufferRelease(sample);
        });
    }
    else
    {
        delegate->CaptureOutputDidOutputSampleBuffer(output, sample);
        CMSampleBufferRelease(sample);
    }
    return true;
}

void PollCaptureSessions()
{
    std::vector<AVCaptureSession*> sessions = RunningSessions();
    for (AVCaptureSession* s : sessions)
        s->Poll();
}

int CountRunningCaptureSessions()
{
    return int(RunningSessions().size());
}

void CaptureTestPatternPixel(int x, int y, uint8_t bgra[4])
{
    bgra[0] = uint8_t(x & 255);
    bgra[1] = uint8_t(y & 255);
    bgra[2] = uint8_t(((x >> 8) & 15) | ((y >> 8) << 4));
    bgra[3] = 255;
}

void FillCaptureTestPattern(CVPixelBuffer* buffer, uint32_t frameNumber)
{
    for (int y = 0; y < buffer->height; ++y)
    {
        uint8_t* row = buffer->pixels.data() + size_t(y) * buffer->bytesPerRow;
        for (int x = 0; x < buffer->width; ++x)
            CaptureTestPatternPixel(x, y, row + size_t(x) * 4);
    }
    for (int i = 0; i < 4 && i < buffer->width; ++i)
        buffer->pixels[size_t(i) * 4] = uint8_t(frameNumber >> (8 * i));
}

uint32_t ReadCaptureTestPatternFrameNumber(const uint8_t* bgraRow)
{
    return uint32_t(bgraRow[0]) | uint32_t(bgraRow[4]) << 8 | uint32_t(bgraRow[8]) << 16 | uint32_t(bgraRow[12]) << 24;
}
