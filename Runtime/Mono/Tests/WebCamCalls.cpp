// Test internal calls of the camera texture tests: the profile's cameras, the system version and
// capture frames stepped on the virtual host clock.

#include "Classes/VorelMain.h"
#include "Classes/Vorel/VideoTexture.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostDevice.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Objects/GameManager.h"

#include "ICallPrototypes.gen.h"

#include <sstream>

void ICall_VorelTests_WebCamCalls_SetCameras(MonoString* lines)
{
    HostDeviceProfile profile = HostDevice::Current().GetProfile();
    profile.cameras.clear();
    std::istringstream in(MonoStringToUTF8String(lines));
    std::string line;
    while (std::getline(in, line))
    {
        HostCameraProfile camera;
        if (ParseCameraProfileText(line, camera))
            profile.cameras.push_back(camera);
    }
    HostDevice::Current().SetProfile(profile);
}

void ICall_VorelTests_WebCamCalls_SetSystemVersion(MonoString* version)
{
    HostDeviceProfile profile = HostDevice::Current().GetProfile();
    profile.systemVersion = MonoStringToUTF8String(version);
    HostDevice::Current().SetProfile(profile);
    SetSystemVersionFlags(profile.systemVersion.c_str());
}

void ICall_VorelTests_WebCamCalls_StepCameraFrames(int32_t count)
{
    if (!IsHostVirtualClockEnabled())
        SetHostVirtualClockEnabled(true);
    for (int32_t i = 0; i < count; ++i)
    {
        PollCaptureSessions();
        for (BaseVideoTexture* texture : BaseVideoTexture::GetAllVideoTextures())
        {
            WebCamTexture* camera = dynamic_cast<WebCamTexture*>(texture);
            if (camera && camera->GetController() && camera->GetController()->GetQueue())
                camera->GetController()->GetQueue()->WaitUntilIdle();
        }
        UpdateAllVideoTextures();
        AdvanceHostVirtualClock(1000000000ull / 30);
    }
}

void ICall_VorelTests_WebCamCalls_DestroyNow(MonoObject* target)
{
    if (Object* object = ScriptingObjectToObject(target))
        DestroyObjectImmediate(object, true);
}
