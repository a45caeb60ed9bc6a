#pragma once

// The animation clip asset: rotation, position and scale curves per transform path, float curves of
// component properties, object-reference curves, a time-sorted event list and, for clips the animator
// plays, the muscle clip (held in the clip's own blob allocator) with its binding constant. Legacy
// clips are edited at run time; every change is told to the clip's users ("OnDidModifyMotion") and,
// through the state hook, to the legacy animation states playing it. Main thread only.

#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/MuscleClip.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Persistence/UserList.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

class MonoScript;
class Component;
struct CompressedQuaternionCurve;

// ---- curve records (stored fields in their stored order)

struct QuaternionCurve
{
    std::string path;
    AnimationCurveQuat curve;
    uint32_t hash = 0; // curve identity, computed and cached by the curve binding; not stored

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct Vector3Curve
{
    std::string path;
    AnimationCurveVec3 curve;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// Identified by class ID, path, attribute and script together.
struct FloatCurve
{
    AnimationCurve curve;
    std::string attribute;
    std::string path;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// An object reference that holds from its time until the next key.
struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

struct PPtrCurve
{
    std::vector<PPtrKeyframe> curve;
    std::string attribute;
    std::string path;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "PPtrCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class AnimationState;

struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    AnimationState* stateSender = nullptr; // the legacy state firing the event; not stored

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

struct AnimationClipBindingConstant
{
    std::vector<GenericBinding> genericBindings;
    std::vector<PPtr<Object>> pptrCurveMapping;

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
    void Clear()
    {
        std::vector<GenericBinding>().swap(genericBindings);
        std::vector<PPtr<Object>>().swap(pptrCurveMapping);
    }
};

// ---- the states playing a clip

// A link of an intrusive ring; a state owns one and links it into the clip's list. Unlinks itself
// when destroyed.
class AnimationClipStateNode
{
public:
    explicit AnimationClipStateNode(void* state = nullptr) : m_State(state) {}
    ~AnimationClipStateNode() { Unlink(); }
    AnimationClipStateNode(const AnimationClipStateNode&) = delete;
    AnimationClipStateNode& operator=(const AnimationClipStateNode&) = delete;

    void* GetState() const { return m_State; }
    bool IsLinked() const { return m_Next != this; }
    void Unlink()
    {
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = this;
    }

private:
    friend class AnimationClipStateList;
    void* m_State;
    AnimationClipStateNode* m_Prev = this;
    AnimationClipStateNode* m_Next = this;
};

class AnimationClipStateList
{
public:
    AnimationClipStateList() = default;
    ~AnimationClipStateList() { Clear(); }
    AnimationClipStateList(const AnimationClipStateList&) = delete;
    AnimationClipStateList& operator=(const AnimationClipStateList&) = delete;

    // Links node last (unlinking it from any list first).
    void PushBack(AnimationClipStateNode& node)
    {
        node.Unlink();
        node.m_Prev = m_Head.m_Prev;
        node.m_Next = &m_Head;
        m_Head.m_Prev->m_Next = &node;
        m_Head.m_Prev = &node;
    }
    bool IsEmpty() const { return !m_Head.IsLinked(); }
    size_t Size() const
    {
        size_t n = 0;
        for (const AnimationClipStateNode* node = m_Head.m_Next; node != &m_Head; node = node->m_Next)
            ++n;
        return n;
    }
    // Calls visit(node) for every node, first to last; visit may unlink the node it is given.
    template<class Visit>
    void ForEach(Visit visit)
    {
        for (AnimationClipStateNode* node = m_Head.m_Next; node != &m_Head;)
        {
            AnimationClipStateNode* next = node->m_Next;
            visit(*node);
            node = next;
        }
    }
    // Unlinks every node.
    void Clear()
    {
        while (m_Head.m_Next != &m_Head)
            m_Head.m_Next->Unlink();
    }

private:
    AnimationClipStateNode m_Head;
};

class AnimationClip;

// The one process-wide hook through which a clip tells the legacy states about a change: called with
// the clip and its state list, and with (null, list) when the clip is being destroyed (the hook then
// detaches every state). Null removes it; without a hook the call is skipped.
typedef void (*AnimationClipStateHook)(AnimationClip* clip, AnimationClipStateList& states);
void SetAnimationClipStateHook(AnimationClipStateHook hook);
AnimationClipStateHook GetAnimationClipStateHook();

// Delivers one event to the scripts on the component's game object (AnimationEventDispatch.cpp),
// with the legacy state firing it (null from the animator): every behaviour with a method of the
// event's name receives it, in component order. False when the game object is inactive.
bool FireAnimationEvent(AnimationEvent& event, AnimationState* state, Component& component);
// Clips and states fire through this dispatch: FireAnimationEvent unless a test installed a
// recorder (null restores FireAnimationEvent).
typedef bool (*AnimationEventDispatch)(AnimationEvent& event, AnimationState* state, Component& component);
void SetAnimationEventDispatch(AnimationEventDispatch dispatch);
bool FireAnimationEventThroughDispatch(AnimationEvent& event, AnimationState* state, Component& component);

// ---- the motion base and the clip

// Everything an animator state can play: only its user list, the mutual links with the objects that
// depend on it.
class Motion : public NamedObject
{
    VOREL_OBJECT_CLASS(Motion, NamedObject)

public:
    Motion(MemoryLabel label, ObjectCreationMode mode);
    ~Motion() override;

    // Links the given user list and the motion's as mutual users.
    virtual void AddObjectUser(UserList& user);
    UserList& GetUserList() { return m_UserList; }

protected:
    UserList m_UserList;
};

class AnimationClip : public Motion
{
    VOREL_OBJECT_CLASS(AnimationClip, Motion)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum AnimationType
    {
        kLegacy = 1,
        kGeneric = 2,
        kHumanoid = 3
    };
    typedef std::vector<QuaternionCurve> QuaternionCurves;
    typedef std::vector<Vector3Curve> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<PPtrCurve> PPtrCurves;
    typedef std::vector<AnimationEvent> Events;

    AnimationClip(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationClip() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    virtual bool IsAnimatorMotion() const { return m_AnimationType == kGeneric || m_AnimationType == kHumanoid; }

    // The time range: the keys of every curve (an object-reference curve's last key held one frame)
    // and the first and last event; (0, 1) for a clip with none. Cached until the next change.
    std::pair<float, float> GetRange()
    {
        if (m_CachedRange.first != std::numeric_limits<float>::infinity() ||
            m_CachedRange.second != -std::numeric_limits<float>::infinity())
            return m_CachedRange;
        return ComputeRange();
    }
    // The muscle clip's length for an animator clip holding one; else the stop time of the range.
    float GetLength();

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    int GetAnimationType() const { return m_AnimationType; }
    void SetAnimationType(int type) { m_AnimationType = type; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    void SetUseHighQualityCurve(bool value) { m_UseHighQualityCurve = value; }

    // Adds, replaces (curve given) or removes (null) one curve; legacy clips only. Transform
    // properties (class 4, "localRotation", "localPosition", "localScale" or their "m_Local" forms)
    // reach one component of the path's transform curve, anything else a float curve.
    void SetCurve(const std::string& path, int classID, PPtr<MonoScript> script, const std::string& property,
                  const AnimationCurve* curve);
    // Empties the five curve lists (events stay); refused, with an error, on an animator clip.
    void ClearCurves();
    // Keeps the rotation keys of every rotation curve on one hemisphere; tells the states only.
    void EnsureQuaternionContinuity();

    // Inserts a copy before any event of the same time, then notifies.
    void AddEvent(const AnimationEvent& event);
    bool HasEvents() const { return !m_Events.empty() || !m_AddedEvents.empty(); }
    // Fires the events after from up to to (when playback wrapped, from > to: those after from,
    // then those up to to); nothing when from equals to.
    void FireAnimationEvents(float from, float to, Component& target);

    // The muscle clip when there is one and its stored size is not 0.
    Kinemor::ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClipSize ? m_MuscleClip : nullptr; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    void SetMuscleClipSize(uint32_t size) { m_MuscleClipSize = size; }
    Kinemor::memory::ChainedAllocator& GetClipAllocator() { return m_ClipAllocator; }
    // Creates the muscle clip (a default one) in the blob allocator unless it exists, reserving the
    // stored size first; null when the allocator cannot supply it.
    Kinemor::ClipMuscleConstant* EnsureMuscleClip();

    // The change notification: with clearRuntimeData the muscle clip, the blob allocator and the
    // binding constant are cleared first; then the users hear "OnDidModifyMotion", the range cache
    // empties and the state hook runs.
    void ClipWasModified(bool clearRuntimeData);

    // Rotation curves to and from their compressed stored form.
    void CompressRotationCurves(std::vector<CompressedQuaternionCurve>& out) const;
    void DecompressRotationCurves(const std::vector<CompressedQuaternionCurve>& in);

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    const Events& GetEvents() const
    {
        MergeAddedEvents();
        return m_Events;
    }
    Events& GetEventsForLoading()
    {
        MergeAddedEvents();
        return m_Events;
    }
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    AnimationClipStateList& GetStateList() { return m_States; }

    // The cached range, (+inf, -inf) when empty.
    std::pair<float, float> GetCachedRange() const { return m_CachedRange; }

private:
    std::pair<float, float> ComputeRange();
    void ClearRuntimeData();
    void EmptyRangeCache();
    template<class TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);
    Kinemor::ClipMuscleConstant* EnsureMuscleClip(bool reserveStoredSize);

    int32_t m_AnimationType = kLegacy;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    float m_SampleRate = 60.0f;
    int32_t m_WrapMode = 0;
    AABB m_Bounds;
    uint32_t m_MuscleClipSize = 0;
    Kinemor::ClipMuscleConstant* m_MuscleClip = nullptr;
    AnimationClipBindingConstant m_ClipBindingConstant;
    // The events in time order. Adds go to m_AddedEvents first, in the order they were made, and
    // are merged in before the list is next read: an add does not move the events after it.
    mutable Events m_Events;
    mutable Events m_AddedEvents;
    float m_AddedFirst = 0.0f, m_AddedLast = 0.0f; // the added events' time range
    void MergeAddedEvents() const
    {
        if (!m_AddedEvents.empty())
            MergeAddedEventsNow();
    }
    void MergeAddedEventsNow() const;

    Kinemor::memory::ChainedAllocator m_ClipAllocator;
    std::pair<float, float> m_CachedRange;
    AnimationClipStateList m_States;
};

// For the rotation, position, scale and float curves of source, in that order, appends to
// destination the piece [min(start, stop), max(start, stop)] of every curve that yields keys, with
// the source curve's identity and clamp wrap modes, and with addLoopFrame a loop key.
void ExtractAnimationClipRange(AnimationClip& source, AnimationClip& destination, float start, float stop, bool addLoopFrame);

// Registers Motion and AnimationClip with their stored-field renames (once), for hosts without
// the animation module (the module registers them with Animation).
void RegisterAnimationClipClasses();
// The clip's stored-field renames (repeatable).
void RegisterAnimationClipFieldRenames();
