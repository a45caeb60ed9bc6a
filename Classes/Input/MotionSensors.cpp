#include "Classes/Input/MotionSensors.h"

#include "Classes/Input/TouchSlots.h"
#include "Classes/AppState/ApplicationState.h"
#include "Platform/UIKit/CoreMotion.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <algorithm>
#include <vector>

namespace
{
CMMotionManager* gMotionManager = nullptr;
NSOperationQueue* gSensorQueue = nullptr;
float gGyroUpdateInterval = 0.0f;
bool gCompensateSensors = true;
ContentOrientationSource gOrientationSource = nullptr;

float gRotationRate[3], gRotationRateUnbiased[3], gGravity[3], gUserAcceleration[3];
float gAttitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// Attitude rotation per content orientation: portrait, landscape left, upside down, landscape right.
const float kAttitudeRotation[5][4] = {{0, 0, 0, 1},
                                       {0, 0, 0, 1},
                                       {0, 0, 1, 0},
                                       {0, 0, 0.70710677f, -0.70710677f},
                                       {0, 0, -0.70710677f, -0.70710677f}};

// The accelerometer queue; its mutex is made on first use (never by a static initialiser).
struct AccelerationQueue
{
    Mutex mutex;
    std::vector<AccelerationEvent> events;
    float latest[3] = {0.0f, 0.0f, 0.0f};
    double lastTimestamp = -1.0;
    uint32_t frame = 0;
};
AccelerationQueue& GetAccelerationQueue()
{
    static AccelerationQueue* queue = new AccelerationQueue();
    return *queue;
}

int ReadContentOrientation()
{
    return gOrientationSource ? gOrientationSource() : GetContentOrientation();
}

void CompensateSensorVector(float v[3])
{
    if (gCompensateSensors)
        CompensateVectorForOrientation(ReadContentOrientation(), v);
}

void StoreSensorVector(float dst[3], float x, float y, float z)
{
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

void LoadSensorVector(const float src[3], float out[3])
{
    out[0] = src[0];
    out[1] = src[1];
    out[2] = src[2];
}

void HandleAccelerometerData(const CMAccelerometerData* data)
{
    float a[3] = {0.0f, 0.0f, 0.0f};
    if (data)
        StoreSensorVector(a, (float)data->acceleration.x, (float)data->acceleration.y, (float)data->acceleration.z);
    CompensateSensorVector(a);
    AddAccelerationSample(a[0], a[1], a[2], data ? data->timestamp : 0.0);
}
}

void CompensateVectorForOrientation(int o, float v[3])
{
    const float x = v[0], y = v[1];
    switch (o)
    {
        case 2: v[0] = -x; v[1] = -y; break;
        case 3: v[0] = -y; v[1] = x; break;
        case 4: v[0] = y; v[1] = -x; break;
        default: break;
    }
}

void StartMotionSensors()
{
    if (!gSensorQueue)
        gSensorQueue = new NSOperationQueue();
    const bool existed = gMotionManager != nullptr;
    if (!existed)
        gMotionManager = new CMMotionManager();
    if (GetGyroscopeEnableFlag())
    {
        if (gMotionManager->IsGyroAvailable())
        {
            gMotionManager->StartGyroUpdates();
            gMotionManager->gyroUpdateInterval = (double)gGyroUpdateInterval;
        }
        if (gMotionManager->IsDeviceMotionAvailable())
        {
            gMotionManager->StartDeviceMotionUpdates();
            gMotionManager->deviceMotionUpdateInterval = (double)gGyroUpdateInterval;
        }
    }
    if (!existed && gMotionManager->IsAccelerometerAvailable())
    {
        const int frequency = GetAccelerometerFrequency();
        if (frequency < 1)
            return;
        gMotionManager->StartAccelerometerUpdates(gSensorQueue, &HandleAccelerometerData);
        gMotionManager->SetAccelerometerUpdateInterval((double)(1.0f / (float)frequency));
    }
}

void StopGyroUpdates()
{
    if (!gMotionManager)
        return;
    gMotionManager->StopGyroUpdates();
    gMotionManager->StopDeviceMotionUpdates();
}

void StopMotionSensors()
{
    if (gMotionManager)
    {
        gMotionManager->StopGyroUpdates();
        gMotionManager->StopDeviceMotionUpdates();
        gMotionManager->StopAccelerometerUpdates();
    }
    delete gMotionManager;
    gMotionManager = nullptr;
    delete gSensorQueue;
    gSensorQueue = nullptr;
}

CMMotionManager* GetMotionManager()
{
    return gMotionManager;
}

void UpdateMotionSensors()
{
    // The host's gyroscope and device motion never have data: zero rates, no device motion.
    float r[3] = {0, 0, 0}, u[3] = {0, 0, 0}, ua[3] = {0, 0, 0}, g[3] = {0, 0, 0};
    float q[4] = {0, 0, 0, 1};
    CompensateSensorVector(r);
    SetGyroRotationRate(r[0], r[1], r[2]);
    CompensateSensorVector(u);
    SetGyroRotationRateUnbiased(u[0], u[1], u[2]);
    CompensateSensorVector(ua);
    SetGyroUserAcceleration(ua[0], ua[1], ua[2]);
    CompensateSensorVector(g);
    SetGyroGravity(g[0], g[1], g[2]);
    const int o = ReadContentOrientation();
    if (gCompensateSensors && o >= 2 && o <= 4)
    {
        const float* c = kAttitudeRotation[o];
        const float qx = q[0], qy = q[1], qz = q[2], qw = q[3];
        const float cx = c[0], cy = c[1], cz = c[2], cw = c[3];
        q[0] = qw * cx + qx * cw + qy * cz - qz * cy;
        q[1] = qw * cy - qx * cz + qy * cw + qz * cx;
        q[2] = qw * cz + qx * cy - qy * cx + qz * cw;
        q[3] = qw * cw - qx * cx - qy * cy - qz * cz;
    }
    SetGyroAttitude(q[0], q[1], q[2], q[3]);
}

void SetGyroUpdateInterval(float seconds)
{
    const float clamped = std::min(1.0f, std::max(1.0f / 60.0f, seconds));
    if (!gMotionManager)
        return;
    gGyroUpdateInterval = clamped;
    gMotionManager->gyroUpdateInterval = (double)clamped;
    gMotionManager->deviceMotionUpdateInterval = (double)clamped;
}

float GetGyroUpdateInterval() { return gGyroUpdateInterval; }
bool IsGyroAvailable() { return gMotionManager && gMotionManager->IsGyroAvailable(); }
bool IsGyroEnabled() { return gMotionManager && gMotionManager->IsGyroAvailable() && gMotionManager->IsGyroActive(); }

void SetGyroEnabled(bool enabled)
{
    if (enabled)
        StartMotionSensors();
    else
        StopGyroUpdates();
}

bool GetCompensateSensors() { return gCompensateSensors; }
void SetCompensateSensors(bool compensate) { gCompensateSensors = compensate; }
void SetContentOrientationSource(ContentOrientationSource source) { gOrientationSource = source; }
int GetSensorContentOrientation() { return ReadContentOrientation(); }

void AddAccelerationSample(float x, float y, float z, double timestamp)
{
    AccelerationQueue& q = GetAccelerationQueue();
    MutexLock lock(q.mutex);
    const uint32_t frame = GetInputFrameCounter();
    if (q.frame != frame)
        ClearAccelerationQueue();
    const float dt = q.lastTimestamp > 0.0 ? (float)(timestamp - q.lastTimestamp) : 0.0f;
    q.events.push_back(AccelerationEvent{Vector3f(x, y, z), dt});
    StoreSensorVector(q.latest, x, y, z);
    q.lastTimestamp = timestamp;
    q.frame = frame;
}

void ClearAccelerationQueue()
{
    AccelerationQueue& q = GetAccelerationQueue();
    MutexLock lock(q.mutex);
    q.events.clear();
    StoreSensorVector(q.latest, 0.0f, 0.0f, 0.0f);
}

int GetAccelerationEventCount()
{
    AccelerationQueue& q = GetAccelerationQueue();
    MutexLock lock(q.mutex);
    return (int)q.events.size();
}

bool GetAccelerationEvent(int index, AccelerationEvent& out)
{
    AccelerationQueue& q = GetAccelerationQueue();
    MutexLock lock(q.mutex);
    if (index < 0 || (size_t)index >= q.events.size())
        return false;
    out = q.events[index];
    return true;
}

void GetAcceleration(float out[3])
{
    AccelerationQueue& q = GetAccelerationQueue();
    MutexLock lock(q.mutex);
    LoadSensorVector(q.latest, out);
}

void SetGyroRotationRate(float x, float y, float z) { StoreSensorVector(gRotationRate, x, y, z); }
void SetGyroRotationRateUnbiased(float x, float y, float z) { StoreSensorVector(gRotationRateUnbiased, x, y, z); }
void SetGyroGravity(float x, float y, float z) { StoreSensorVector(gGravity, x, y, z); }
void SetGyroUserAcceleration(float x, float y, float z) { StoreSensorVector(gUserAcceleration, x, y, z); }
void SetGyroAttitude(float x, float y, float z, float w)
{
    gAttitude[0] = x;
    gAttitude[1] = y;
    gAttitude[2] = z;
    gAttitude[3] = w;
}
void GetGyroRotationRate(float out[3]) { LoadSensorVector(gRotationRate, out); }
void GetGyroRotationRateUnbiased(float out[3]) { LoadSensorVector(gRotationRateUnbiased, out); }
void GetGyroGravity(float out[3]) { LoadSensorVector(gGravity, out); }
void GetGyroUserAcceleration(float out[3]) { LoadSensorVector(gUserAcceleration, out); }
void GetGyroAttitude(float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = gAttitude[i];
}

void ResetMotionSensorValues()
{
    StopMotionSensors();
    gGyroUpdateInterval = 0.0f;
    gCompensateSensors = true;
    StoreSensorVector(gRotationRate, 0, 0, 0);
    StoreSensorVector(gRotationRateUnbiased, 0, 0, 0);
    StoreSensorVector(gGravity, 0, 0, 0);
    StoreSensorVector(gUserAcceleration, 0, 0, 0);
    SetGyroAttitude(0, 0, 0, 1);
    AccelerationQueue& q = GetAccelerationQueue();
    MutexLock lock(q.mutex);
    q.events.clear();
    StoreSensorVector(q.latest, 0, 0, 0);
    q.lastTimestamp = -1.0;
    q.frame = 0;
}
