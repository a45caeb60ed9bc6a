#pragma once

// The motion sensors: accelerometer samples arrive on the sensor queue's thread into a queue
// guarded by one recursive mutex and are read by the main thread; the gyroscope and device-motion
// values are refreshed once per frame on the main thread. Vectors are turned into the content
// orientation of the engine view while compensation is on.

#include "Runtime/Mono/SensorRecords.h"

#include <cstdint>


void StartMotionSensors();
void StopGyroUpdates();
void StopMotionSensors();
void UpdateMotionSensors();

void SetGyroUpdateInterval(float seconds);
float GetGyroUpdateInterval();
bool IsGyroAvailable();
bool IsGyroEnabled();
void SetGyroEnabled(bool enabled);
bool GetCompensateSensors();
void SetCompensateSensors(bool compensate);

// Any thread (the sensor queue's, or tests').
void AddAccelerationSample(float x, float y, float z, double timestamp);
void ClearAccelerationQueue();
int GetAccelerationEventCount();
// The index must be below the count; since samples may arrive between the two calls, an index
// outside the queue answers false (out untouched) instead of reading past it.
bool GetAccelerationEvent(int index, AccelerationEvent& out);
void GetAcceleration(float out[3]);

void SetGyroRotationRate(float x, float y, float z);
void SetGyroRotationRateUnbiased(float x, float y, float z);
void SetGyroGravity(float x, float y, float z);
void SetGyroUserAcceleration(float x, float y, float z);
void SetGyroAttitude(float x, float y, float z, float w);
void GetGyroRotationRate(float out[3]);
void GetGyroRotationRateUnbiased(float out[3]);
void GetGyroGravity(float out[3]);
void GetGyroUserAcceleration(float out[3]);
void GetGyroAttitude(float out[4]);

// Orientation compensation of a vector for the content orientation o (1-4).
void CompensateVectorForOrientation(int o, float v[3]);

// The running motion manager, or null (the host's sample events post to it).
class CMMotionManager;
CMMotionManager* GetMotionManager();
// The content orientation compensation reads; empty: the engine view's (tests replace it).
typedef int (*ContentOrientationSource)();
void SetContentOrientationSource(ContentOrientationSource source);
// The content orientation compensation uses at this moment.
int GetSensorContentOrientation();
// The sensor values back to their start (tests).
void ResetMotionSensorValues();
