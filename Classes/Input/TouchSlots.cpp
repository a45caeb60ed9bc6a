#include "Classes/Input/TouchSlots.h"

#include "Classes/Input/GameControllers.h"
#include "Classes/Input/MotionSensors.h"
#include "Classes/ScreenManager.h"
#include "Classes/UI/VorelView.h"
#include "Classes/AppState/ApplicationState.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/UIKit/UITouch.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
uint32_t gInputFrameCounter = 1;
TouchSlot gTouchSlots[kMaxTouchSlots];

// The view touch-processing sets: a handful of views at most, scanned linearly; they change
// only when a view is registered, never per event.
typedef std::vector<const UIView*> TouchViewSet;
TouchViewSet gIgnoredViews;
TouchViewSet gMainViewViews;

bool TouchViewSetContains(const TouchViewSet& set, const UIView* view)
{
    return std::find(set.begin(), set.end(), view) != set.end();
}

void TouchViewSetRemove(TouchViewSet& set, const UIView* view)
{
    set.erase(std::remove(set.begin(), set.end(), view), set.end());
}

void TouchViewSetAdd(TouchViewSet& set, const UIView* view) { set.push_back(view); }

// The slots of the reported frame in slot order, for touchCount and GetTouch without a scan of
// the slots. Every writer of the slots or the frame counter marks the list stale on entry and
// after its last write (a log callback or the mouse emulation may read it in between); the next
// reader rebuilds it.
int gReportedSlots[kMaxTouchSlots];
int gReportedCount = 0;
bool gReportedStale = true;

inline void MarkReportedStale() { gReportedStale = true; }

void RebuildReported()
{
    const uint32_t reported = gInputFrameCounter - 1;
    int count = 0;
    for (int i = 0; i < kMaxTouchSlots; ++i)
        if (gTouchSlots[i].touch && gTouchSlots[i].frameStamp == reported)
            gReportedSlots[count++] = i;
    gReportedCount = count;
    gReportedStale = false;
}

inline int ReportedCount()
{
    if (gReportedStale)
        RebuildReported();
    return gReportedCount;
}

inline bool TouchPhaseHasEnded(int phase) { return phase == kUITouchPhaseEnded || phase == kUITouchPhaseCancelled; }

void ResetTouchSlotRecords()
{
    MarkReportedStale();
    for (int i = 0; i < kMaxTouchSlots; ++i)
    {
        TouchSlot& s = gTouchSlots[i];
        std::memset(&s, 0, sizeof(s));
        s.record.touchId = i;
        s.record.phase = kUITouchPhaseCancelled;
    }
    MarkReportedStale();
}

TouchSlot* FindSlotForTouch(const UITouch* t, uint32_t frame)
{
    for (TouchSlot& s : gTouchSlots)
        if (s.touch == t && !TouchPhaseHasEnded(s.pendingEnd) && (s.frameStamp < frame || !TouchPhaseHasEnded(s.record.phase)))
            return &s;
    for (TouchSlot& s : gTouchSlots)
        if (!s.touch)
        {
            s.touch = t;
            return &s;
        }
    return nullptr;
}

bool TouchSetContains(const UITouchSet& set, const UITouch* t)
{
    for (const UITouch* member : set)
        if (member == t)
            return true;
    return false;
}
}

uint32_t GetInputFrameCounter()
{
    return __atomic_load_n(&gInputFrameCounter, __ATOMIC_RELAXED);
}

void ResetTouchSlots()
{
    MarkReportedStale();
    __atomic_store_n(&gInputFrameCounter, 1u, __ATOMIC_RELAXED);
    ResetTouchSlotRecords();
    ClearAccelerationQueue();
}

void ClearTouchSlots()
{
    ResetTouchSlotRecords();
    ClearAccelerationQueue();
    StopDeviceOrientationNotifications();
}

void TouchToScreenPosition(float x, float y, const UIView* view, float& outX, float& outY)
{
    const CGRect bounds = view ? view->GetBounds() : CGRect();
    const float W = (float)ScreenManagerGetWidth();
    const float H = (float)ScreenManagerGetHeight();
    // A zero-sized side has no position in it: it maps to 0 instead of dividing by zero.
    outX = bounds.width != 0.0f ? (x / bounds.width) * W : 0.0f;
    outY = bounds.height != 0.0f ? (1.0f - y / bounds.height) * H : 0.0f;
}

void ProcessTouches(const void* touchesPointer, const void* allTouchesPointer)
{
    const UITouchSet& touches = *static_cast<const UITouchSet*>(touchesPointer);
    const UITouchSet& allTouches = *static_cast<const UITouchSet*>(allTouchesPointer);
    const uint32_t frame = gInputFrameCounter;
    MarkReportedStale();

    for (TouchSlot& s : gTouchSlots)
        if (s.frameStamp < frame && s.touch && TouchPhaseHasEnded(s.record.phase))
            s.touch = nullptr;

    for (const UITouch* t : touches)
    {
        if (TouchViewSetContains(gIgnoredViews, t->view))
            continue;
        TouchSlot* slot = FindSlotForTouch(t, frame);
        if (!slot)
            continue;
        Touch& r = slot->record;
        const int p = t->phase;
        if (p == kUITouchPhaseBegan)
            slot->timestamp = (float)t->timestamp;
        if (p != kUITouchPhaseBegan && slot->frameStamp >= frame)
        {
            if (TouchPhaseHasEnded(p))
            {
                if (r.phase != kUITouchPhaseBegan)
                    r.phase = p;
                else
                    slot->pendingEnd = p;
            }
            else if (p == kUITouchPhaseMoved && r.phase == kUITouchPhaseStationary)
                r.phase = kUITouchPhaseMoved;
        }
        else
        {
            r.positionDelta.x = r.positionDelta.y = 0.0f;
            r.timeDelta = 0.0f;
            r.tapCount = 0;
            r.phase = p;
            slot->pendingEnd = 0;
        }

        const UIView* v = t->view;
        if (TouchViewSetContains(gMainViewViews, v))
            v = GetVorelView();
        const CGPoint raw = t->LocationInView(v);
        const CGPoint previous = t->PreviousLocationInView(v);
        float px, py, qx, qy;
        TouchToScreenPosition(raw.x, raw.y, v, px, py);
        TouchToScreenPosition(previous.x, previous.y, v, qx, qy);
        r.position.x = px;
        r.position.y = py;
        r.rawPosition.x = raw.x;
        r.rawPosition.y = raw.y;
        r.positionDelta.x += px - qx;
        r.positionDelta.y += py - qy;
        r.tapCount = t->tapCount;
        r.timeDelta += (float)std::max(0.0, t->timestamp - (double)slot->timestamp);
        slot->frameStamp = frame;
        r.timeDelta = std::max(0.0f, r.timeDelta);
        slot->timestamp = std::max(0.0f, (float)t->timestamp);
    }

    for (TouchSlot& s : gTouchSlots)
    {
        if (!s.touch || TouchPhaseHasEnded(s.record.phase) || TouchPhaseHasEnded(s.pendingEnd))
            continue;
        if (!TouchSetContains(allTouches, s.touch))
        {
            s.record.phase = kUITouchPhaseCancelled;
            VOREL_ERROR("Stale touch detected!");
        }
    }
    MarkReportedStale();
}

void UpdateTouchSlots()
{
    const uint32_t frame = gInputFrameCounter;
    MarkReportedStale();
    for (TouchSlot& s : gTouchSlots)
    {
        if (s.frameStamp < frame && s.touch && !TouchPhaseHasEnded(s.record.phase) && TouchPhaseHasEnded(s.pendingEnd))
        {
            s.record.phase = s.pendingEnd;
            s.pendingEnd = 0;
            s.record.positionDelta.x = s.record.positionDelta.y = 0.0f;
            s.frameStamp = frame;
        }
    }
    for (TouchSlot& s : gTouchSlots)
    {
        if (s.frameStamp < frame && s.touch && !TouchPhaseHasEnded(s.record.phase))
        {
            s.record.phase = kUITouchPhaseStationary;
            s.record.positionDelta.x = s.record.positionDelta.y = 0.0f;
            s.frameStamp = frame;
        }
    }
    __atomic_store_n(&gInputFrameCounter, frame + 1, __ATOMIC_RELAXED);
    MarkReportedStale();
    EmulateMouseFromTouches();
    UpdateJoysticks();
}

int GetTouchCount() { return ReportedCount(); }

bool GetTouch(int index, Touch& out)
{
    if (index < 0 || index >= ReportedCount())
        return false;
    std::memcpy(&out, &gTouchSlots[gReportedSlots[index]].record, sizeof(Touch));
    return true;
}

int CountTouchesDown()
{
    int count = 0;
    for (const TouchSlot& s : gTouchSlots)
        if (s.touch && !TouchPhaseHasEnded(s.record.phase))
            ++count;
    return count;
}

const TouchSlot& GetTouchSlot(int index)
{
    return gTouchSlots[index];
}

void SetViewTouchProcessing(const UIView* view, int mode)
{
    RemoveViewTouchProcessing(view);
    if (mode == 0)
        TouchViewSetAdd(gIgnoredViews, view);
    else if (mode == 1)
        TouchViewSetAdd(gMainViewViews, view);
}

void RemoveViewTouchProcessing(const UIView* view)
{
    TouchViewSetRemove(gIgnoredViews, view);
    TouchViewSetRemove(gMainViewViews, view);
}

bool IsMultiTouchEnabled()
{
    const VorelView* view = GetVorelView();
    return view && view->multipleTouchEnabled;
}

void SetMultiTouchEnabled(bool enabled)
{
    if (VorelView* view = GetVorelView())
        view->multipleTouchEnabled = enabled;
}

int GetDeviceOrientation()
{
    HostDevice& device = HostDevice::Current();
    if (!device.IsGeneratingDeviceOrientationNotifications())
        device.BeginGeneratingDeviceOrientationNotifications();
    return device.GetOrientation();
}

void StopDeviceOrientationNotifications()
{
    HostDevice& device = HostDevice::Current();
    if (device.IsGeneratingDeviceOrientationNotifications())
        device.EndGeneratingDeviceOrientationNotifications();
}

void ResetPlatformInput() {}
void PlatformResumeHook() {}
