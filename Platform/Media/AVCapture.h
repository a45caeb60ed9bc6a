#pragma once

// Capture devices and sessions, in the shape of the platform's capture classes. The devices are
// the cameras of the device profile (HostCameraProfile); a running session delivers 32-bit BGRA
// pixel buffers of its preset's size on the host clock, each carrying a test pattern that encodes
// its frame number (the frame's index on the host clock since the session started). Late frames
// are discarded: each poll delivers only the newest due frame, and a frame due while the delegate's
// queue still works on the previous one is dropped. Delivery runs on the output's queue: the main
// thread (from a run-loop source, or PollCaptureSessions in tests) or a serial queue thread of its
// own (CaptureQueue, e.g. "cameraQueue"). Sessions are made, configured, started and stopped on
// the main thread.

#include "Platform/Media/CoreVideo.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A serial queue on a thread of its own, named as given (up to 15 characters are visible to tools).
class CaptureQueue
{
public:
    explicit CaptureQueue(const std::string& name);
    ~CaptureQueue(); // runs what is queued, then ends the thread
    CaptureQueue(const CaptureQueue&) = delete;
    CaptureQueue& operator=(const CaptureQueue&) = delete;

    void Async(std::function<void()> work);
    bool IsBusy() const; // work queued or running
    // Blocks until nothing is queued or running (tests).
    void WaitUntilIdle() const;
    const std::string& GetName() const { return m_Name; }
    // The name the queue's thread reports (pthread_getname_np), once it runs.
    std::string GetThreadName() const;

private:
    void Run();

    std::string m_Name;
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    std::deque<std::function<void()>> m_Work;
    bool m_Running = false;
    bool m_Quit = false;
    std::thread m_Thread;
};

enum { kAVCaptureDevicePositionBack = 1, kAVCaptureDevicePositionFront = 2 };

struct AVFrameRateRange
{
    double minFrameRate, maxFrameRate;
    // Durations in seconds: 1 / max and 1 / min.
    double MinFrameDuration() const { return 1.0 / maxFrameRate; }
    double MaxFrameDuration() const { return 1.0 / minFrameRate; }
};

class AVCaptureDevice
{
public:
    // The profile's cameras, in order (the objects live for the process; the list is rebuilt when
    // the profile's cameras change).
    static std::vector<AVCaptureDevice*> DevicesWithMediaTypeVideo();

    const std::string& LocalizedName() const { return m_Name; }
    int Position() const { return m_Front ? kAVCaptureDevicePositionFront : kAVCaptureDevicePositionBack; }
    const std::vector<AVFrameRateRange>& ActiveFormatFrameRateRanges() const { return m_Ranges; }
    // The device offers setActiveVideoMinFrameDuration: when its active format lists ranges.
    bool RespondsToSetActiveVideoMinFrameDuration() const { return !m_Ranges.empty(); }
    bool LockForConfiguration();
    void UnlockForConfiguration() { m_Locked = false; }
    bool IsLocked() const { return m_Locked; }
    void SetActiveVideoMinFrameDuration(double seconds) { m_ActiveMinDuration = seconds; }
    void SetActiveVideoMaxFrameDuration(double seconds) { m_ActiveMaxDuration = seconds; }
    double ActiveVideoMinFrameDuration() const { return m_ActiveMinDuration; } // 0 = the default
    double ActiveVideoMaxFrameDuration() const { return m_ActiveMaxDuration; }
    bool AcceptsPreset(int width, int height) const;

private:
    friend struct AVCaptureDeviceList;
    std::string m_Name;
    bool m_Front = false;
    bool m_LockSucceeds = true;
    bool m_Locked = false;
    std::vector<std::pair<int, int>> m_Presets;
    std::vector<AVFrameRateRange> m_Ranges;
    double m_ActiveMinDuration = 0, m_ActiveMaxDuration = 0;
};

class AVCaptureVideoDataOutput;

// Receives frames on the output's queue. The sample is valid during the call (retain to keep it).
class AVCaptureVideoDataOutputSampleBufferDelegate
{
public:
    virtual ~AVCaptureVideoDataOutputSampleBufferDelegate() = default;
    virtual void CaptureOutputDidOutputSampleBuffer(AVCaptureVideoDataOutput* output, CMSampleBuffer* sample) = 0;
};

class AVCaptureVideoDataOutput
{
public:
    void SetAlwaysDiscardsLateVideoFrames(bool discard) { m_DiscardLate = discard; }
    bool AlwaysDiscardsLateVideoFrames() const { return m_DiscardLate; }
    // queue null = the main thread. The queue is not owned.
    void SetSampleBufferDelegate(AVCaptureVideoDataOutputSampleBufferDelegate* delegate, CaptureQueue* queue);
    void SetPixelFormat(int format) { m_PixelFormat = format; }
    int GetPixelFormat() const { return m_PixelFormat; }
    void SetMinFrameDuration(double seconds) { m_MinFrameDuration = seconds; }
    double GetMinFrameDuration() const { return m_MinFrameDuration; }
    AVCaptureVideoDataOutputSampleBufferDelegate* GetDelegate() const { return m_Delegate; }
    CaptureQueue* GetQueue() const { return m_Queue; }

private:
    bool m_DiscardLate = false;
    AVCaptureVideoDataOutputSampleBufferDelegate* m_Delegate = nullptr;
    CaptureQueue* m_Queue = nullptr;
    int m_PixelFormat = kCVPixelFormatType_32BGRA;
    double m_MinFrameDuration = 0;
};

// The four session presets by size; the default preset is 640 x 480 ("high" on these cameras).
class AVCaptureSession
{
public:
    AVCaptureSession();
    ~AVCaptureSession();
    AVCaptureSession(const AVCaptureSession&) = delete;
    AVCaptureSession& operator=(const AVCaptureSession&) = delete;

    void AddInput(AVCaptureDevice* device) { m_Device = device; }
    void AddOutput(AVCaptureVideoDataOutput* output) { m_Output = output; }
    void RemoveInput() { m_Device = nullptr; }
    void RemoveOutput() { m_Output = nullptr; }
    bool CanSetSessionPreset(int width, int height) const;
    void SetSessionPreset(int width, int height);
    int PresetWidth() const { return m_Width; }
    int PresetHeight() const { return m_Height; }
    // The frame duration in nanoseconds: the device's active minimum, else the output's minimum,
    // else 1/30 s.
    uint64_t FrameDurationNanoseconds() const;

    void StartRunning();
    // Waits for a frame being delivered on the queue to finish.
    void StopRunning();
    bool IsRunning() const { return m_Running; }
    // Delivers the newest frame due on the host clock (main thread). Answers whether one went out.
    bool Poll();
    int64_t GetDroppedFrameCount() const { return m_Dropped; }

private:
    AVCaptureDevice* m_Device = nullptr;
    AVCaptureVideoDataOutput* m_Output = nullptr;
    int m_Width = 640, m_Height = 480;
    bool m_Running = false;
    uint64_t m_StartTime = 0;
    int64_t m_LastFrame = -1;
    int64_t m_Dropped = 0;
    int m_SourceToken = -1;
};

// Polls every running session (what the run-loop source does each pass). Main thread.
void PollCaptureSessions();
int CountRunningCaptureSessions();

// The test pattern: pixel (x, y) counted from the buffer's first row. The first four pixels of the
// first row carry the frame number's bytes in their blue channel (lowest first); elsewhere blue =
// x & 255, green = y & 255, red = (x >> 8) | (y >> 8) << 4, alpha = 255.
void FillCaptureTestPattern(CVPixelBuffer* buffer, uint32_t frameNumber);
// The frame number of a pattern whose first row starts at bgraRow.
uint32_t ReadCaptureTestPatternFrameNumber(const uint8_t* bgraRow);
// The pattern's BGRA bytes of (x, y) for x >= 4 or y >= 1.
void CaptureTestPatternPixel(int x, int y, uint8_t bgra[4]);
