#pragma once

// The motion manager of the host: accelerometer and gyroscope presence come from the device
// profile; accelerometer samples are posted (by the input script's "accel" event or by tests)
// and delivered in order on the operation queue's own thread, one per update interval. The
// gyroscope and device motion never have data here.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct CMAcceleration
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct CMAccelerometerData
{
    CMAcceleration acceleration;
    double timestamp = 0.0;
};

// Runs one handler thread; the thread starts with the first delivery and ends with the queue.
class NSOperationQueue
{
public:
    NSOperationQueue() = default;
    ~NSOperationQueue();
    NSOperationQueue(const NSOperationQueue&) = delete;
    NSOperationQueue& operator=(const NSOperationQueue&) = delete;
};

typedef void (*CMAccelerometerHandler)(const CMAccelerometerData* data);

class CMMotionManager
{
public:
    CMMotionManager();
    ~CMMotionManager();
    CMMotionManager(const CMMotionManager&) = delete;
    CMMotionManager& operator=(const CMMotionManager&) = delete;

    bool IsAccelerometerAvailable() const { return m_AccelerometerAvailable; }
    bool IsGyroAvailable() const { return m_GyroAvailable; }
    bool IsDeviceMotionAvailable() const { return m_GyroAvailable; }
    bool IsGyroActive() const { return m_GyroActive; }
    bool IsAccelerometerActive() const;

    void StartAccelerometerUpdates(NSOperationQueue* queue, CMAccelerometerHandler handler);
    void StopAccelerometerUpdates();
    double GetAccelerometerUpdateInterval() const;
    void SetAccelerometerUpdateInterval(double seconds);

    void StartGyroUpdates() { m_GyroActive = true; }
    void StopGyroUpdates() { m_GyroActive = false; }
    void StartDeviceMotionUpdates() { m_DeviceMotionActive = true; }
    void StopDeviceMotionUpdates() { m_DeviceMotionActive = false; }
    double gyroUpdateInterval = 0.0;
    double deviceMotionUpdateInterval = 0.0;

    // Queues a sample for the handler thread; dropped while the accelerometer is stopped.
    void PostAccelerometerSample(const CMAccelerometerData& sample);
    // Waits until every posted sample has been handled.
    void WaitForPostedSamples();
    // Without pacing the samples are delivered as fast as they come (tests of the queue).
    void SetPaceDeliveries(bool pace);

    // The manager that is alive (the host's script events post to it); null when none.
    static CMMotionManager* Current();

private:
    void DeliveryThread();

    bool m_AccelerometerAvailable, m_GyroAvailable;
    bool m_GyroActive = false, m_DeviceMotionActive = false;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake, m_Idle;
    std::deque<CMAccelerometerData> m_Pending;
    CMAccelerometerHandler m_Handler = nullptr;
    double m_Interval = 0.01;
    bool m_Pace = true, m_Quit = false, m_Delivering = false;
    std::thread m_Thread;
};
