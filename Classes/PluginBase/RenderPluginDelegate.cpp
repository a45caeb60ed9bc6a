#include "Classes/PluginBase/RenderPluginDelegate.h"

#include "Classes/Vorel/GlesHelper.h"
#include "Platform/Host/NotificationCenter.h"
#include "Platform/UIKit/UIKit.h"

void RegisterLifeCycleListener(PluginObject* object)
{
    static const struct
    {
        unsigned selector;
        const char* name;
    } kNotifications[6] = {{kSelDidFinishLaunching, "UIApplicationDidFinishLaunchingNotification"},
                           {kSelDidBecomeActive, "UIApplicationDidBecomeActiveNotification"},
                           {kSelWillResignActive, "UIApplicationWillResignActiveNotification"},
                           {kSelDidEnterBackground, "UIApplicationDidEnterBackgroundNotification"},
                           {kSelWillEnterForeground, "UIApplicationWillEnterForegroundNotification"},
                           {kSelWillTerminate, "UIApplicationWillTerminateNotification"}};
    for (const auto& n : kNotifications)
    {
        if (!object->RespondsTo(n.selector))
            continue;
        const unsigned selector = n.selector;
        NotificationCenter::Default().AddObserver(n.name, [object, selector](const HostNotification& notification) {
            object->Perform(selector, const_cast<HostNotification*>(&notification));
        });
    }
}

void RenderPluginDelegate::Perform(unsigned selector, void* argument)
{
    switch (selector)
    {
    case kSelMainDisplayInited: MainDisplayInited(static_cast<VorelRenderingSurface*>(argument)); break;
    case kSelOnBeforeMainDisplaySurfaceRecreate:
        OnBeforeMainDisplaySurfaceRecreate(static_cast<RenderingSurfaceParams*>(argument));
        break;
    case kSelOnAfterMainDisplaySurfaceRecreate: OnAfterMainDisplaySurfaceRecreate(); break;
    case kSelOnOrientationChange: OnOrientationChange(argument ? *static_cast<int*>(argument) : 0); break;
    case kSelOnFrameResolved: OnFrameResolved(); break;
    default:
        if (selector >= kSelDidFinishLaunching && selector <= kSelWillTerminate && argument)
            OnLifeCycle(selector, *static_cast<HostNotification*>(argument));
        break;
    }
}

void RenderPluginDelegate::MainDisplayInited(VorelRenderingSurface* surface)
{
    mainDisplaySurface = surface;
    RegisterLifeCycleListener(this);
}

unsigned RenderPluginArrayDelegate::GetRespondedSelectors() const
{
    return kSelMainDisplayInited | kSelOnBeforeMainDisplaySurfaceRecreate | kSelOnAfterMainDisplaySurfaceRecreate |
           kSelOnOrientationChange | kSelOnFrameResolved | kSelOnDidBecomeActive | kSelOnWillResignActive |
           kSelOnDidReceiveMemoryWarning | kSelOnWillTerminate;
}

void RenderPluginArrayDelegate::CallSelectorOnArray(unsigned selector, void* argument)
{
    for (int i = 0; i < delegateCount; ++i)
    {
        PluginObject* element = delegateArray[i];
        if (!element || !element->ConformsToRenderPluginDelegate())
        {
            UIHandleAssertionFailure("Classes/PluginBase/RenderPluginDelegate", argument ? 30 : 20,
                                     "only render delegates can be added to RenderPluginArrayDelegate");
            continue;
        }
        if (element->RespondsTo(selector))
            element->Perform(selector, argument);
    }
}

void RenderPluginArrayDelegate::MainDisplayInited(VorelRenderingSurface* surface)
{
    RenderPluginDelegate::MainDisplayInited(surface);
    CallSelectorOnArray(kSelMainDisplayInited, surface);
}

void RenderPluginArrayDelegate::Perform(unsigned selector, void* argument)
{
    if (selector == kSelMainDisplayInited)
        MainDisplayInited(static_cast<VorelRenderingSurface*>(argument));
    else if (GetRespondedSelectors() & selector)
        CallSelectorOnArray(selector, argument);
    else
        RenderPluginDelegate::Perform(selector, argument);
}
