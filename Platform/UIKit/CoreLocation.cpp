#include "Platform/UIKit/CoreLocation.h"

namespace
{
bool gLocationServicesEnabled = true;
bool gHeadingAvailable = true;
CLLocationManager* gCurrentLocationManager = nullptr;
}

CLLocationManager::CLLocationManager() { gCurrentLocationManager = this; }

CLLocationManager::~CLLocationManager()
{
    if (gCurrentLocationManager == this)
        gCurrentLocationManager = nullptr;
}

bool CLLocationManager::LocationServicesEnabled() { return gLocationServicesEnabled; }
bool CLLocationManager::HeadingAvailable() { return gHeadingAvailable; }

void CLLocationManager::SetHostSwitches(bool servicesEnabled, bool headingAvailable)
{
    gLocationServicesEnabled = servicesEnabled;
    gHeadingAvailable = headingAvailable;
}

CLLocationManager* CLLocationManager::Current() { return gCurrentLocationManager; }
