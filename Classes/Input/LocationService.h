#pragma once

// The location service and the compass over one location manager, whose delegate stores every
// update in fixed records the script side reads at any time. Statuses: 0 stopped, 1 initializing,
// 2 running, 3 failed. Main thread.

#include "Runtime/Mono/SensorRecords.h"

#include <cstdint>


struct HeadingInfo
{
    float magneticHeading, trueHeading, headingAccuracy;
    float rawX, rawY, rawZ;
    double timestamp;
};
static_assert(sizeof(HeadingInfo) == 32, "the script record is 32 bytes");

class CLLocationManager;
CLLocationManager* GetLocationManager();
bool IsLocationServiceEnabledByUser();
void SetLocationDesiredAccuracy(float meters);
void SetLocationDistanceFilter(float meters);
void StartLocationUpdates();
void StopLocationUpdates();
int GetLocationServiceStatus();
LocationInfo GetLastLocation();
void SetCompassEnabled(bool enabled);
bool IsCompassEnabled();
int GetCompassStatus();
const HeadingInfo& GetCompassState();
void SetLastLocation(const LocationInfo& info);
void SetLastHeading(const HeadingInfo& info);
// Back to the start: no manager, statuses 0, records zero (tests).
void ResetLocationService();
