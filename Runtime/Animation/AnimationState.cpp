#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/AnimationWrap.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const float kUnboundedTime = std::numeric_limits<float>::infinity();
const int kMaxVisitsAfterEdits = 1 << 16;

int SignOf(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

const std::string& EmptyName()
{
    static const std::string empty;
    return empty;
}

// A range the loop and ping-pong mappings can divide by.
bool HasCycle(float start, float stop)
{
    const float length = stop - start;
    return length > 0.0f && std::isfinite(length);
}
} // namespace

AnimationState::AnimationState() : m_ClipNode(this) {}

AnimationState::~AnimationState()
{
    m_Clip = PPtr<AnimationClip>();
    m_MixingTransforms.clear();
    m_Name.reset();
    FreeCurves();
    m_ClipNode.Unlink();
    if (m_ScriptHandle)
    {
        // The script object outlives the state: its pointer is cleared, so its calls raise.
        if (ScriptingObjectPtr object = ScriptingGCHandleGetTarget(m_ScriptHandle))
            if (const size_t offset = GetPointerWrapperOffset(GetScriptingObjectClass(object)))
                *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + offset) = nullptr;
        ScriptingGCHandleFree(m_ScriptHandle);
    }
    m_ScriptHandle = 0;
}

const std::string& AnimationState::GetName() const
{
    return m_Name ? *m_Name : EmptyName();
}

void AnimationState::Init(const Name& name, AnimationClip* clip, double now, int wrapMode, bool isClone)
{
    m_Clip = PPtr<AnimationClip>(clip);
    SetFlag(kHasEvents, false);
    SetFlag(kIsClone, isClone);
    if (clip)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_RangeStart = range.first;
        m_RangeStop = range.second;
        clip->GetStateList().PushBack(m_ClipNode);
        m_Name = name;
        SetFlag(kHasEvents, clip->HasEvents());
    }
    else
    {
        m_RangeStart = m_RangeStop = 0.0f;
        m_Name = name;
    }
    m_BlendMode = kBlend;
    m_Weight = 0.0f;
    m_WrappedTime = 0.0f;
    m_FadeOutLength = 0.0f;
    m_EventCursor = -1;
    m_Time = 0.0;
    m_LastGlobalTime = now;
    m_Layer = 0;
    m_Speed = m_SyncedSpeed = 1.0f;
    SetFlag(kFading | kEnabled | kStopWhenFaded | kAutoDelete | kAutoStopStarted | kDeleteMe, false);
    SetCursorState(kCursorSearchAgain);
    SetWrapMode(wrapMode);
    m_WrappedTime = Wrap(0.0);
    m_DirtyMask = kDirtyBindings | kDirtyLayer;
}

float AnimationState::Wrap(double time) const
{
    return WrapTime(float(time), m_RangeStart, m_RangeStop, m_WrapMode);
}

void AnimationState::UpdateStopTime()
{
    const bool forward = m_Speed >= 0.0f;
    if (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce)
        m_StopTime = forward ? m_RangeStop : m_RangeStart;
    else
        m_StopTime = forward ? kUnboundedTime : -kUnboundedTime;
}

void AnimationState::SetEnabled(bool enabled)
{
    if (enabled && !GetEnabled())
    {
        if (TimeManager* time = GetTimeManagerPtr())
            m_LastGlobalTime = time->GetCurTime();
    }
    SetFlag(kEnabled, enabled);
}

void AnimationState::Stop()
{
    if (HasFlag(kEnabled | kAutoDelete))
        SetFlag(kDeleteMe, true);
    SetFlag(kEnabled | kFading | kStopWhenFaded, false);
    m_Time = 0.0;
    m_WrappedTime = Wrap(0.0);
    SetCursorState(kCursorSearchAgain);
}

void AnimationState::SetTime(double time)
{
    m_Time = time;
    m_WrappedTime = Wrap(time);
    SetCursorState(kCursorSearchAgain);
    m_TimeSetDuringFiring = true;
}

void AnimationState::SetSpeed(float speed)
{
    if (GetCursorState() != kCursorMask)
    {
        if (SignOf(m_Speed) != SignOf(speed))
            SetCursorState(kCursorSearchAgain);
    }
    else if (speed != 0.0f)
    {
        // Paused on an event by a callback: resume past it, so it does not fire again.
        int direction = speed > 0.0f ? 1 : -1;
        if (m_WrapMode == kWrapPingPong && HasCycle(m_RangeStart, m_RangeStop))
        {
            const double cycle = std::floor((m_Time - m_RangeStart) / double(m_RangeStop - m_RangeStart));
            if (std::isfinite(cycle) && std::fmod(std::fabs(cycle), 2.0) == 1.0)
                direction = -direction;
        }
        SetCursorState(0);
        m_EventCursor += direction;
    }
    m_Speed = m_SyncedSpeed = speed;
    UpdateStopTime();
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = Wrap(m_Time);
    UpdateStopTime();
}

void AnimationState::SetLayer(int layer)
{
    m_Layer = layer;
    m_DirtyMask |= kDirtyLayer;
}

void AnimationState::SetupFade(float target, float length, bool stopWhenFaded)
{
    float speed = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    if (IsFading() && std::fabs(m_FadeTarget - target) < 0.0001f && std::fabs(m_FadeSpeed) > std::fabs(speed))
        speed = m_FadeSpeed;
    if (std::fabs(speed) < 0.0001f)
        speed = 100000.0f;
    m_FadeSpeed = speed;
    m_FadeTarget = target;
    SetFlag(kStopWhenFaded | kAutoStopStarted, false);
    SetFlag(kStopWhenFaded, stopWhenFaded);
    SetFlag(kFading, true);
}

void AnimationState::SetWeightTargetImmediate(float target, bool stopWhenFaded)
{
    m_Weight = target;
    SetFlag(kFading | kStopWhenFaded | kAutoStopStarted, false);
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

bool AnimationState::FadeStep(float dt, bool immediate)
{
    m_Weight += dt * m_FadeSpeed;
    bool complete = immediate;
    if (immediate)
        m_Weight = m_FadeTarget;
    else
        complete = (m_FadeSpeed > 0.0f && m_Weight > m_FadeTarget) || (m_FadeSpeed <= 0.0f && m_Weight < m_FadeTarget);
    if (!complete)
        return false;
    m_Weight = m_FadeTarget;
    SetFlag(kFading | kAutoStopStarted, false);
    if (!HasFlag(kStopWhenFaded))
        return false;
    m_StoppedTime = m_WrappedTime;
    Stop();
    return true;
}

bool AnimationState::FireEvents(float toTime, bool forward, Component& owner, double cycleBase, bool mirrored)
{
    AnimationClip* clip = m_Clip.Get();
    if (!clip)
        return true;
    AnimationClip::Events& events = clip->GetEventsForLoading();
    int count = int(events.size());
    if (GetCursorState() == kCursorSearchAgain)
    {
        SetCursorState(0);
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count && found < 0; ++i)
                if (events[size_t(i)].time >= m_WrappedTime)
                    found = i;
        }
        else
        {
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (events[size_t(i)].time <= m_WrappedTime)
                    found = i;
        }
        if (found < 0)
            SetCursorState(kCursorNoneAhead);
        else
            m_EventCursor = found;
    }
    // Nothing ahead, or paused on an event: nothing fires until a search or a wrap moves the cursor.
    if (GetCursorState() != 0)
        return true;

    const float wrappedAtStart = m_WrappedTime;
    const int signAtStart = SignOf(m_SyncedSpeed);
    const int step = forward ? 1 : -1;
    // Each pass visits an index at most once, so the loop ends even on a damaged, unsorted list.
    int limit = count;
    for (int visited = 0; m_EventCursor >= 0 && m_EventCursor < count && visited < limit; ++visited)
    {
        const int index = m_EventCursor;
        AnimationEvent& event = events[size_t(index)];
        // A NaN bound fails both comparisons and fires nothing.
        if (forward ? !(event.time <= toTime) : !(event.time >= toTime))
            break;
        const float eventTime = event.time;
        FireAnimationEventThroughDispatch(event, this, owner);
        // The callback may have destroyed the clip (the hook then cut the link).
        if (m_Clip.Get() != clip)
            return false;
        clip->GetEventsForLoading(); // events the callback added join the list (same vector)
        if (GetCursorState() == kCursorSearchAgain)
        {
            if (SignOf(m_SyncedSpeed) != signAtStart && m_WrappedTime == wrappedAtStart)
            {
                // Reversed or paused by the callback: the state is placed exactly on the event.
                m_WrappedTime = eventTime;
                m_Time = mirrored ? cycleBase + double(m_RangeStop - eventTime) : cycleBase + double(eventTime - m_RangeStart);
                m_TimeSetDuringFiring = true;
                m_EventCursor = index;
                if (m_SyncedSpeed == 0.0f)
                    SetCursorState(kCursorMask);
                else
                {
                    m_EventCursor = index - step;
                    SetCursorState(0);
                }
            }
            return false;
        }
        m_EventCursor += step;
        // A callback that added or removed events leaves the index meaningless: the cursor is found
        // again just past the fired event's time.
        if (count != int(events.size()))
        {
            count = int(events.size());
            int found = -1;
            if (forward)
            {
                for (int i = 0; i < count && found < 0; ++i)
                    if (events[size_t(i)].time > eventTime)
                        found = i;
            }
            else
            {
                for (int i = count - 1; i >= 0 && found < 0; --i)
                    if (events[size_t(i)].time < eventTime)
                        found = i;
            }
            if (found < 0)
            {
                SetCursorState(kCursorNoneAhead);
                return true;
            }
            m_EventCursor = found;
            // Callbacks that keep adding events ahead cannot hold the update forever.
            limit = std::min(limit + count, kMaxVisitsAfterEdits);
        }
    }
    return true;
}

bool AnimationState::UpdateAnimation(double now, Component& owner)
{
    const float dt = float(now - m_LastGlobalTime);
    m_LastGlobalTime = now;
    bool stopped = false;
    const float delta = m_SyncedSpeed * dt;
    if (delta != 0.0f)
    {
        const double oldTime = m_Time;
        m_Time += double(delta);
        float w = m_WrappedTime + delta;
        const bool events = HasFlag(kHasEvents);
        const bool forward = m_SyncedSpeed >= 0.0f;
        const float start = m_RangeStart, stop = m_RangeStop;
        if (events)
            m_TimeSetDuringFiring = false;
        switch (m_WrapMode)
        {
        case kWrapDefault:
            if (events)
                FireEvents(w, forward, owner, double(start), false);
            break;
        case kWrapOnce:
        case kWrapClampForever:
            w = WrapTime(float(m_Time), start, stop, kWrapOnce);
            if (events)
                FireEvents(float(m_Time), forward, owner, double(start), false);
            break;
        case kWrapLoop:
        {
            if (!HasCycle(start, stop))
            {
                w = start;
                break;
            }
            const double length = double(stop) - double(start);
            if (w >= stop || w < start)
            {
                const double d = m_Time - double(start);
                w = float(double(start) + d - length * std::floor(d / length));
                if (!events)
                    break;
                const double cycleBase = double(start) + length * std::floor(d / length);
                const double oldCycleBase = double(start) + length * std::floor((oldTime - double(start)) / length);
                const int count = int(m_Clip.Get() ? m_Clip.Get()->GetEvents().size() : 0);
                if (forward)
                {
                    if (FireEvents(stop, true, owner, oldCycleBase, false) && count > 0)
                    {
                        m_EventCursor = 0;
                        SetCursorState(0);
                        FireEvents(w, true, owner, cycleBase, false);
                    }
                }
                else if (FireEvents(start, false, owner, oldCycleBase, false) && count > 0)
                {
                    m_EventCursor = count - 1;
                    SetCursorState(0);
                    FireEvents(w, false, owner, cycleBase, false);
                }
            }
            else if (events)
                FireEvents(w, forward, owner, double(start) + length * std::floor((m_Time - double(start)) / length), false);
            break;
        }
        case kWrapPingPong:
        {
            if (!HasCycle(start, stop))
            {
                w = start;
                break;
            }
            w = WrapTime(float(m_Time), start, stop, kWrapPingPong);
            if (!events)
                break;
            const double length = double(stop) - double(start);
            const double oldCycle = std::floor((oldTime - double(start)) / length);
            const double newCycle = std::floor((m_Time - double(start)) / length);
            if (!std::isfinite(oldCycle) || !std::isfinite(newCycle))
                break;
            const bool newOdd = std::fmod(std::fabs(newCycle), 2.0) == 1.0;
            const bool oldOdd = std::fmod(std::fabs(oldCycle), 2.0) == 1.0;
            const double newBase = double(start) + length * newCycle;
            const double oldBase = double(start) + length * oldCycle;
            const int count = int(m_Clip.Get() ? m_Clip.Get()->GetEvents().size() : 0);
            if (oldCycle == newCycle)
            {
                FireEvents(w, forward != newOdd, owner, newBase, newOdd);
                break;
            }
            const bool newForward = forward != newOdd;
            const AnimationClip::Events* list = m_Clip.Get() ? &m_Clip.Get()->GetEvents() : nullptr;
            if (!list || count == 0)
                break;
            if (newForward)
            {
                if (FireEvents(start, false, owner, oldBase, oldOdd))
                {
                    m_EventCursor = (*list)[0].time == start ? 1 : 0;
                    SetCursorState(0);
                    FireEvents(w, true, owner, newBase, newOdd);
                }
            }
            else if (FireEvents(stop, true, owner, oldBase, oldOdd))
            {
                m_EventCursor = (*list)[size_t(count - 1)].time == stop ? count - 2 : count - 1;
                SetCursorState(0);
                FireEvents(w, false, owner, newBase, newOdd);
            }
            break;
        }
        default:
            VOREL_ERROR("Unknown wrapMode");
            break;
        }
        if (!events || !m_TimeSetDuringFiring)
            m_WrappedTime = w;
        if (events)
            m_TimeSetDuringFiring = false;
    }

    if (!HasFlag(kAutoStopStarted) && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        const float overshoot = m_Speed >= 0.0f ? float(m_Time - double(m_StopTime - m_FadeOutLength))
                                                : float(double(m_StopTime + m_FadeOutLength) - m_Time);
        if (overshoot > 0.0f)
        {
            const float fadeOut = m_FadeOutLength;
            SetupFade(0.0f, fadeOut, true);
            SetFlag(kAutoStopStarted, true);
            stopped = FadeStep(overshoot, fadeOut == 0.0f);
        }
    }
    if (IsFading())
        stopped = FadeStep(dt, false) || stopped;
    return stopped;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    m_MixingTransforms.insert(std::make_pair(transform.GetInstanceID(), recursive));
    m_DirtyMask |= kDirtyBindings;
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    if (m_MixingTransforms.erase(transform.GetInstanceID()) == 0)
        VOREL_ERROR(FormatString("RemoveMixingTransform couldn't find transform '%s' in a list of mixing transforms. You "
                                 "can only remove transforms that have been added through AddMixingTransform",
                                 transform.GetName()));
    m_DirtyMask |= kDirtyBindings;
}

bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    // The transform itself matches any entry; an ancestor only a recursive one.
    int depth = 0;
    for (Transform* at = &transform; at && depth < 100000; at = at->GetParent(), ++depth)
    {
        auto entry = m_MixingTransforms.find(at->GetInstanceID());
        if (entry != m_MixingTransforms.end() && (at == &transform || entry->second))
            return true;
    }
    return false;
}

void AnimationState::DidModifyClip(AnimationClip* clip, AnimationClipStateList& states)
{
    states.ForEach([clip](AnimationClipStateNode& node) {
        AnimationState& state = *static_cast<AnimationState*>(node.GetState());
        if (clip)
        {
            const std::pair<float, float> range = clip->GetRange();
            state.m_RangeStart = range.first;
            state.m_RangeStop = range.second;
            state.SetFlag(kHasEvents, clip->HasEvents());
            state.UpdateStopTime();
        }
        else
        {
            state.m_Clip = PPtr<AnimationClip>();
            state.SetFlag(kHasEvents, false);
        }
        state.m_DirtyMask |= kDirtyBindings;
    });
    if (!clip)
        states.Clear();
}

void AnimationState::SetCurves(Curves* curves, bool owned)
{
    FreeCurves();
    m_Curves = curves;
    SetFlag(kOwnsCurves, curves && owned);
}

void AnimationState::FreeCurves()
{
    if (HasFlag(kOwnsCurves))
        delete m_Curves;
    m_Curves = nullptr;
    SetFlag(kOwnsCurves, false);
}
