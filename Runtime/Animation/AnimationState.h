#pragma once

// One playing instance of a legacy clip: its play time and the wrap of that time, speed, blend
// weight with fades and the automatic fade-out at the end, layer and blend mode, the transforms it
// may animate, and the cursor into the clip's events that fires them as time passes. A plain
// record owned by its animation component, main thread only.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Component;
class Transform;

class AnimationState
{
public:
    // Names are shared between a state and its queued clones.
    typedef std::shared_ptr<const std::string> Name;
    // The clip's curve feeding each bound curve of the component (null: none).
    typedef std::vector<AnimationCurve*> Curves;

    enum Flags : uint16_t
    {
        kFading = 0x0001,
        kEnabled = 0x0002,
        kStopWhenFaded = 0x0004,
        kAutoDelete = 0x0008,
        kOwnsCurves = 0x0010,
        kAutoStopStarted = 0x0020,
        kDeleteMe = 0x0040,
        kHasEvents = 0x0080,
        kIsClone = 0x0100,
        // The event cursor's state: search-again alone, none-ahead alone, both = paused on an event.
        kCursorSearchAgain = 0x0200,
        kCursorNoneAhead = 0x0400,
        kCursorMask = kCursorSearchAgain | kCursorNoneAhead
    };
    enum DirtyBits : uint32_t
    {
        kDirtyBindings = 1u << 0,
        kDirtyLayer = 1u << 1
    };
    enum BlendMode
    {
        kBlend = 0,
        kAdditive = 1
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const Name& name, AnimationClip* clip, double now, int wrapMode, bool isClone);
    void Init(const std::string& name, AnimationClip* clip, double now, int wrapMode, bool isClone)
    {
        Init(std::make_shared<const std::string>(name), clip, now, wrapMode, isClone);
    }

    // Advances time by the synced speed since the last update, fires the events passed, runs the
    // automatic stop and the fades. True when the state stopped itself in this update. owner is
    // the component on whose game object events are fired.
    bool UpdateAnimation(double now, Component& owner);

    // Enabling a disabled state restarts its clock at the time manager's current time.
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    void Stop();

    void SetTime(double time);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetNormalizedTime(double time) { SetTime(time * GetLength()); }
    double GetNormalizedTime() const { return m_Time / GetLength(); }

    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    // Speed in a synced layer: advances time without touching the script speed or the cursor.
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    void SetNormalizedSpeed(float speed) { SetSpeed(speed * GetLength()); }
    float GetNormalizedSpeed() const { return m_Speed / GetLength(); }

    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }
    float GetStopTime() const { return m_StopTime; }

    void SetWeight(float weight) { m_Weight = weight; }
    float GetWeight() const { return m_Weight; }
    void SetupFade(float target, float length, bool stopWhenFaded);
    void SetWeightTargetImmediate(float target, bool stopWhenFaded);
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    void SetSavedWeight(float weight) { m_SavedWeight = weight; }
    float GetSavedWeight() const { return m_SavedWeight; }
    float GetStoppedTime() const { return m_StoppedTime; }
    // The component samples a state that stopped itself once more at its stop time: the wrapped
    // time and the stopped time trade places for that sample and back.
    void SwapWrappedAndStoppedTime() { std::swap(m_WrappedTime, m_StoppedTime); }

    void SetLayer(int layer);
    int GetLayer() const { return m_Layer; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    int GetBlendMode() const { return m_BlendMode; }

    float GetLength() const { return m_RangeStop; }
    float GetRangeStart() const { return m_RangeStart; }
    float GetRangeStop() const { return m_RangeStop; }

    void AddMixingTransform(Transform& transform, bool recursive);
    void RemoveMixingTransform(Transform& transform);
    bool ShouldMixTransform(Transform& transform) const;
    const std::map<int, bool>& GetMixingTransforms() const { return m_MixingTransforms; }

    // The clip's state hook: the clip changed (re-read its range and events) or, with a null clip,
    // is being destroyed (every state lets go of it and the list is emptied).
    static void DidModifyClip(AnimationClip* clip, AnimationClipStateList& states);

    const std::string& GetName() const;
    const Name& GetSharedName() const { return m_Name; }
    void SetName(const Name& name) { m_Name = name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    AnimationClip* GetClip() const { return m_Clip.Get(); }
    bool IsLinkedToClip() const { return m_ClipNode.IsLinked(); }

    uint16_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) == flag; }
    void SetFlag(uint16_t flag, bool on) { m_Flags = on ? uint16_t(m_Flags | flag) : uint16_t(m_Flags & ~flag); }
    uint16_t GetCursorState() const { return uint16_t(m_Flags & kCursorMask); }
    int GetEventCursor() const { return m_EventCursor; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    void SetDirtyMask(uint32_t mask) { m_DirtyMask = mask; }
    void ClearDirtyMask() { m_DirtyMask = 0; }

    // The curve table; owned tables are freed with the state, a clone shares its source's.
    void SetCurves(Curves* curves, bool owned);
    Curves* GetCurves() const { return m_Curves; }

    // The state's script wrapper (kept alive by the handle while the state lives).
    void SetScriptHandle(ScriptingGCHandle handle) { m_ScriptHandle = handle; }
    ScriptingGCHandle GetScriptHandle() const { return m_ScriptHandle; }

private:
    void UpdateStopTime();
    float Wrap(double time) const;
    void SetCursorState(uint16_t state) { m_Flags = uint16_t((m_Flags & ~kCursorMask) | state); }
    bool FadeStep(float dt, bool immediate);
    // Fires the events between the wrapped time and toTime (inclusive) in the play direction.
    // cycleBase and mirrored map a clip time back to a play time in the current cycle, for placing
    // the state on an event whose callback reversed it. False when a callback interrupted.
    bool FireEvents(float toTime, bool forward, Component& owner, double cycleBase, bool mirrored);
    void FreeCurves();

    // The fields every update reads come first, together.
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    float m_WrappedTime = 0.0f;
    float m_SyncedSpeed = 1.0f;
    float m_Speed = 1.0f;
    float m_RangeStart = 0.0f;
    float m_RangeStop = 0.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    int m_WrapMode = 0;
    uint16_t m_Flags = kCursorSearchAgain;
    // Set when the time is set while events fire, so the update keeps the time the callback set.
    bool m_TimeSetDuringFiring = false;
    int m_EventCursor = -1;
    float m_Weight = 0.0f;
    float m_FadeTarget = 0.0f;
    float m_FadeSpeed = 0.0f;
    int m_Layer = 0;
    int m_BlendMode = 0;
    float m_StoppedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    uint32_t m_DirtyMask = 3;
    Name m_Name;
    std::string m_ParentName;
    PPtr<AnimationClip> m_Clip;
    AnimationClipStateNode m_ClipNode;
    Curves* m_Curves = nullptr;
    std::map<int, bool> m_MixingTransforms;
    ScriptingGCHandle m_ScriptHandle = 0;
};
