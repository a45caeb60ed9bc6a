#include "Platform/UIKit/CoreMotion.h"

#include "Platform/Host/HostDevice.h"

#include <atomic>
#include <chrono>

namespace
{
std::atomic<CMMotionManager*> gCurrentMotionManager{nullptr};
}

NSOperationQueue::~NSOperationQueue() = default;

CMMotionManager::CMMotionManager()
{
    const HostDeviceProfile& profile = HostDevice::Current().GetProfile();
    m_AccelerometerAvailable = profile.hasAccelerometer;
    m_GyroAvailable = profile.hasGyroscope;
    gCurrentMotionManager.store(this);
}

CMMotionManager::~CMMotionManager()
{
    StopAccelerometerUpdates();
    CMMotionManager* self = this;
    gCurrentMotionManager.compare_exchange_strong(self, nullptr);
}

CMMotionManager* CMMotionManager::Current()
{
    return gCurrentMotionManager.load();
}

bool CMMotionManager::IsAccelerometerActive() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Handler != nullptr;
}

void CMMotionManager::StartAccelerometerUpdates(NSOperationQueue*, CMAccelerometerHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Handler = handler;
    m_Quit = false;
    if (!m_Thread.joinable())
        m_Thread = std::thread(&CMMotionManager::DeliveryThread, this);
}

void CMMotionManager::StopAccelerometerUpdates()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Handler = nullptr;
        m_Quit = true;
        m_Pending.clear();
    }
    m_Wake.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
    m_Idle.notify_all();
}

double CMMotionManager::GetAccelerometerUpdateInterval() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Interval;
}

void CMMotionManager::SetAccelerometerUpdateInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Interval = seconds;
}

void CMMotionManager::SetPaceDeliveries(bool pace)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Pace = pace;
}

void CMMotionManager::PostAccelerometerSample(const CMAccelerometerData& sample)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Handler)
            return;
        m_Pending.push_back(sample);
    }
    m_Wake.notify_one();
}

void CMMotionManager::WaitForPostedSamples()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Idle.wait(lock, [this] { return (m_Pending.empty() && !m_Delivering) || !m_Handler; });
}

void CMMotionManager::DeliveryThread()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Quit || !m_Pending.empty(); });
        if (m_Quit)
            return;
        const CMAccelerometerData sample = m_Pending.front();
        m_Pending.pop_front();
        CMAccelerometerHandler handler = m_Handler;
        const bool pace = m_Pace;
        const double interval = m_Interval;
        m_Delivering = true;
        lock.unlock();
        if (handler)
            handler(&sample);
        if (pace && interval > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double>(interval));
        lock.lock();
        m_Delivering = false;
        if (m_Pending.empty())
            m_Idle.notify_all();
    }
}
