#pragma once

// Hooks for native plug-ins that draw with their own GL code: the application controller's one
// render delegate slot, a base class for such delegates and an array delegate that fans the calls
// out; life-cycle listeners observing the six application notifications. Main thread only.
//
// Objects say which selectors they respond to (GetRespondedSelectors, a mask of the values
// below); a call is made only for a selector the object responds to.

struct VorelRenderingSurface;
struct RenderingSurfaceParams;
class HostNotification;

enum PluginSelector
{
    kSelMainDisplayInited = 1,
    kSelOnBeforeMainDisplaySurfaceRecreate = 2,
    kSelOnAfterMainDisplaySurfaceRecreate = 4,
    kSelOnOrientationChange = 8,
    kSelOnFrameResolved = 16,
    // LifeCycleListener (each receives the notification).
    kSelDidFinishLaunching = 1 << 8,
    kSelDidBecomeActive = 1 << 9,
    kSelWillResignActive = 1 << 10,
    kSelDidEnterBackground = 1 << 11,
    kSelWillEnterForeground = 1 << 12,
    kSelWillTerminate = 1 << 13,
    // Forwarded by the array delegate; nothing in the platform layer sends them.
    kSelOnDidBecomeActive = 1 << 16,
    kSelOnWillResignActive = 1 << 17,
    kSelOnDidReceiveMemoryWarning = 1 << 18,
    kSelOnWillTerminate = 1 << 19
};

// Any object the plug-in hooks may hold.
class PluginObject
{
public:
    virtual ~PluginObject() {}
    virtual bool ConformsToRenderPluginDelegate() const { return false; }
    virtual unsigned GetRespondedSelectors() const { return 0; }
    bool RespondsTo(unsigned selector) const { return (GetRespondedSelectors() & selector) != 0; }
    // Performs a selector with its argument (surface, params, orientation, notification or null).
    virtual void Perform(unsigned selector, void* argument) {}
};

// Observes each of the six application notifications the object responds to.
void RegisterLifeCycleListener(PluginObject* object);

class RenderPluginDelegate : public PluginObject
{
public:
    bool ConformsToRenderPluginDelegate() const override { return true; }
    // mainDisplayInited: is required.
    unsigned GetRespondedSelectors() const override { return kSelMainDisplayInited; }
    void Perform(unsigned selector, void* argument) override;

    // Stores the surface, then registers itself as a life-cycle listener.
    virtual void MainDisplayInited(VorelRenderingSurface* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnOrientationChange(int orientation) {}
    virtual void OnFrameResolved() {}
    virtual void OnLifeCycle(unsigned selector, const HostNotification& notification) {}

    VorelRenderingSurface* mainDisplaySurface = nullptr;
};

class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    unsigned GetRespondedSelectors() const override;
    void Perform(unsigned selector, void* argument) override;
    void MainDisplayInited(VorelRenderingSurface* surface) override;

    // Every element must conform to RenderPluginDelegate (assertion otherwise, before anything is
    // sent to it); elements are not owned.
    void CallSelectorOnArray(unsigned selector, void* argument = nullptr);

    PluginObject* const* delegateArray = nullptr;
    int delegateCount = 0;
};
