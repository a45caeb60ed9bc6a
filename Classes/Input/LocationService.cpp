#include "Classes/Input/LocationService.h"

#include "Classes/Input/MotionSensors.h"
#include "Platform/UIKit/CoreLocation.h"

#include <cmath>
#include <cstring>

namespace
{
class LocationServiceDelegate;
CLLocationManager* gLocationManager = nullptr;
LocationServiceDelegate* gLocationDelegate = nullptr;
int gLocationStatus = 0;
int gCompassStatus = 0;
float gDesiredAccuracy = (float)kCLLocationAccuracyKilometer;
float gDistanceFilter = 500.0f;
LocationInfo gLastLocation;
HeadingInfo gLastHeading;

// The heading offset per content orientation while compensation is on.
float HeadingOffsetForOrientation(int o)
{
    switch (o)
    {
        case 2: return -180.0f;
        case 3: return -270.0f;
        case 4: return -90.0f;
        default: return 0.0f;
    }
}

float CompensateHeading(float heading)
{
    if (!GetCompensateSensors())
        return heading;
    return std::fmod(heading + 360.0f + HeadingOffsetForOrientation(GetSensorContentOrientation()), 360.0f);
}

class LocationServiceDelegate : public CLLocationManagerDelegate
{
public:
    void DidUpdateToLocation(const CLLocation* location) override
    {
        gLocationStatus = 2;
        LocationInfo info;
        std::memset(&info, 0, sizeof(info));
        if (location)
        {
            info.timestamp = location->timestamp;
            info.latitude = (float)location->latitude;
            info.longitude = (float)location->longitude;
            info.altitude = (float)location->altitude;
            info.horizontalAccuracy = (float)location->horizontalAccuracy;
            info.verticalAccuracy = (float)location->verticalAccuracy;
        }
        SetLastLocation(info);
    }
    void DidUpdateHeading(const CLHeading& heading) override
    {
        gCompassStatus = 2;
        HeadingInfo info = gLastHeading;
        float v[3] = {(float)heading.x, (float)heading.y, (float)heading.z};
        if (GetCompensateSensors())
            CompensateVectorForOrientation(GetSensorContentOrientation(), v);
        info.rawX = v[0];
        info.rawY = v[1];
        info.rawZ = v[2];
        info.magneticHeading = CompensateHeading((float)heading.magneticHeading);
        info.trueHeading = CompensateHeading((float)heading.trueHeading);
        info.timestamp = heading.timestamp;
        SetLastHeading(info);
    }
    bool ShouldDisplayHeadingCalibration() override { return false; }
    void DidFailWithError() override
    {
        gLocationStatus = 3;
        gCompassStatus = 3;
    }
};
}

CLLocationManager* GetLocationManager()
{
    if (!gLocationManager)
    {
        gLocationManager = new CLLocationManager();
        gLocationDelegate = new LocationServiceDelegate();
        gLocationManager->SetDelegate(gLocationDelegate);
    }
    return gLocationManager;
}

bool IsLocationServiceEnabledByUser() { return CLLocationManager::LocationServicesEnabled(); }
void SetLocationDesiredAccuracy(float meters) { gDesiredAccuracy = meters; }
void SetLocationDistanceFilter(float meters) { gDistanceFilter = meters; }

void StartLocationUpdates()
{
    if (gLocationStatus == 2)
        return;
    CLLocationManager* manager = GetLocationManager();
    manager->desiredAccuracy = (double)gDesiredAccuracy;
    manager->distanceFilter = (double)gDistanceFilter;
    manager->StartUpdatingLocation();
    gLocationStatus = 1;
}

void StopLocationUpdates()
{
    if (gLocationStatus != 2)
        return;
    GetLocationManager()->StopUpdatingLocation();
    gLocationStatus = 0;
}

int GetLocationServiceStatus() { return gLocationStatus; }
LocationInfo GetLastLocation() { return gLastLocation; }

void SetCompassEnabled(bool enabled)
{
    if (enabled)
    {
        if (gCompassStatus != 2 && CLLocationManager::HeadingAvailable())
        {
            GetLocationManager()->StartUpdatingHeading();
            gCompassStatus = 1;
        }
    }
    else if (gCompassStatus == 2)
    {
        GetLocationManager()->StopUpdatingHeading();
        gCompassStatus = 0;
    }
}

bool IsCompassEnabled() { return gCompassStatus == 2; }
int GetCompassStatus() { return gCompassStatus; }
const HeadingInfo& GetCompassState() { return gLastHeading; }
void SetLastLocation(const LocationInfo& info) { gLastLocation = info; }
void SetLastHeading(const HeadingInfo& info) { gLastHeading = info; }

void ResetLocationService()
{
    delete gLocationManager;
    gLocationManager = nullptr;
    delete gLocationDelegate;
    gLocationDelegate = nullptr;
    gLocationStatus = gCompassStatus = 0;
    gDesiredAccuracy = (float)kCLLocationAccuracyKilometer;
    gDistanceFilter = 500.0f;
    std::memset(&gLastLocation, 0, sizeof(gLastLocation));
    std::memset(&gLastHeading, 0, sizeof(gLastHeading));
}
