#pragma once

// The location manager of the host: services enabled and heading available are switches of the
// host (on unless a test turns them off); start and stop are recorded; the delegate calls come
// from the input script ("location", "heading", "location-fail") on the main thread.

struct CLLocation
{
    double timestamp = 0.0; // seconds since 1970
    double latitude = 0.0, longitude = 0.0, altitude = 0.0;
    double horizontalAccuracy = 0.0, verticalAccuracy = 0.0;
};

struct CLHeading
{
    double magneticHeading = 0.0, trueHeading = 0.0;
    double x = 0.0, y = 0.0, z = 0.0;
    double timestamp = 0.0;
};

class CLLocationManagerDelegate
{
public:
    virtual ~CLLocationManagerDelegate() {}
    virtual void DidUpdateToLocation(const CLLocation* location) = 0;
    virtual void DidUpdateHeading(const CLHeading& heading) = 0;
    virtual bool ShouldDisplayHeadingCalibration() = 0;
    virtual void DidFailWithError() = 0;
};

// kCLLocationAccuracyKilometer.
const double kCLLocationAccuracyKilometer = 1000.0;

class CLLocationManager
{
public:
    CLLocationManager();
    ~CLLocationManager();

    static bool LocationServicesEnabled();
    static bool HeadingAvailable();
    static void SetHostSwitches(bool servicesEnabled, bool headingAvailable);
    // The manager the host's script events report to; null when none.
    static CLLocationManager* Current();

    void SetDelegate(CLLocationManagerDelegate* delegate) { m_Delegate = delegate; }
    CLLocationManagerDelegate* GetDelegate() const { return m_Delegate; }
    double desiredAccuracy = 0.0;
    double distanceFilter = 0.0;
    void StartUpdatingLocation() { m_UpdatingLocation = true; }
    void StopUpdatingLocation() { m_UpdatingLocation = false; }
    void StartUpdatingHeading() { m_UpdatingHeading = true; }
    void StopUpdatingHeading() { m_UpdatingHeading = false; }
    bool IsUpdatingLocation() const { return m_UpdatingLocation; }
    bool IsUpdatingHeading() const { return m_UpdatingHeading; }

private:
    CLLocationManagerDelegate* m_Delegate = nullptr;
    bool m_UpdatingLocation = false, m_UpdatingHeading = false;
};
