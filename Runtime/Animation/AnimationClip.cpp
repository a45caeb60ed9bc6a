#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animator/BlobReadMeasure.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/CurveKeyUtility.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <limits>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
const int kTransformClassID = 4;
AnimationClipStateHook s_StateHook = nullptr;
AnimationEventDispatch s_EventDispatch = &FireAnimationEvent;

// A list read from a file holds exactly its count.
template<class T>
void KeepExactCapacity(std::vector<T>& list)
{
    if (list.capacity() == list.size())
        return;
    std::vector<T> exact;
    exact.reserve(list.size());
    for (T& item : list)
        exact.push_back(std::move(item));
    list.swap(exact);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The component a transform property's last character names: x 0, y 1, z 2, w 3 (w only for
// rotations); -1 for anything else.
int TransformComponent(const std::string& property, int components)
{
    static const char kNames[] = "xyzw";
    if (property.empty())
        return -1;
    const char* at = std::strchr(kNames, property.back());
    const int index = at && *at ? int(at - kNames) : -1;
    return index < components ? index : -1;
}

template<class Curves>
typename Curves::iterator FindByPath(Curves& curves, const std::string& path)
{
    return std::find_if(curves.begin(), curves.end(), [&](const typename Curves::value_type& c) { return c.path == path; });
}

void Widen(std::pair<float, float>& range, float start, float stop)
{
    range.first = std::min(range.first, start);
    range.second = std::max(range.second, stop);
}
}

void SetAnimationClipStateHook(AnimationClipStateHook hook) { s_StateHook = hook; }
AnimationClipStateHook GetAnimationClipStateHook() { return s_StateHook; }
void SetAnimationEventDispatch(AnimationEventDispatch dispatch) { s_EventDispatch = dispatch ? dispatch : &FireAnimationEvent; }

bool FireAnimationEventThroughDispatch(AnimationEvent& event, AnimationState* state, Component& component)
{
    return s_EventDispatch(event, state, component);
}

// ---------------------------------------------------------------------------------------- Motion

Motion::Motion(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_UserList(*this, label) {}

Motion::~Motion()
{
    m_UserList.Clear();
}

void Motion::AddObjectUser(UserList& user)
{
    m_UserList.AddUser(user);
}

// ---------------------------------------------------------------------------------- stored records

template<class TransferFunction>
void FloatCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}

template<class TransferFunction>
void PPtrCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}

// ------------------------------------------------------------------------------------------- clip

AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode mode)
    : Motion(label, mode), m_Bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), m_ClipAllocator(4096),
      m_CachedRange(kInfinity, -kInfinity)
{
}

AnimationClip::~AnimationClip()
{
    if (s_StateHook)
        s_StateHook(nullptr, m_States);
    ClearRuntimeData();
    m_UserList.SendMessage(Messages::OnDidModifyMotion);
    m_States.Clear();
}

void AnimationClip::ClearRuntimeData()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.Reset();
    m_ClipBindingConstant.Clear();
}

void AnimationClip::EmptyRangeCache()
{
    m_CachedRange = std::make_pair(kInfinity, -kInfinity);
}

void AnimationClip::ClipWasModified(bool clearRuntimeData)
{
    if (clearRuntimeData)
        ClearRuntimeData();
    m_UserList.SendMessage(Messages::OnDidModifyMotion);
    EmptyRangeCache();
    if (s_StateHook)
        s_StateHook(this, m_States);
}

void AnimationClip::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    MergeAddedEvents();
    // The states' event cursors walk the list in time order; a damaged file's list may not be.
    std::stable_sort(m_Events.begin(), m_Events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    ClipWasModified(false);
}

void AnimationClip::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_AnimationType != kLegacy && m_AnimationType != kGeneric && m_AnimationType != kHumanoid)
    {
        m_AnimationType = kLegacy;
        ClearRuntimeData();
    }
}

std::pair<float, float> AnimationClip::ComputeRange()
{
    std::pair<float, float> range(kInfinity, -kInfinity);
    auto widenByCurve = [&](const auto& curves) {
        for (const auto& c : curves)
        {
            const auto& keys = c.curve.GetKeys();
            if (!keys.empty())
                Widen(range, keys.front().time, keys.back().time);
        }
    };
    widenByCurve(m_RotationCurves);
    widenByCurve(m_PositionCurves);
    widenByCurve(m_ScaleCurves);
    widenByCurve(m_FloatCurves);
    // The last object reference holds for one frame; without a usable rate it adds no frame.
    const float hold = std::isfinite(m_SampleRate) && m_SampleRate > 0.0f ? 1.0f / m_SampleRate : 0.0f;
    for (const PPtrCurve& c : m_PPtrCurves)
        if (!c.curve.empty())
            Widen(range, c.curve.front().time, c.curve.back().time + hold);
    if (!m_Events.empty())
        Widen(range, m_Events.front().time, m_Events.back().time);
    if (!m_AddedEvents.empty())
        Widen(range, m_AddedFirst, m_AddedLast);
    // NaN key times never widen (min and max keep the other operand); a range still empty is (0, 1).
    if (range.first == kInfinity && range.second == -kInfinity)
        range = std::make_pair(0.0f, 1.0f);
    m_CachedRange = range;
    return range;
}

float AnimationClip::GetLength()
{
    if (m_AnimationType != kLegacy && m_MuscleClip)
        return Kinemor::GetClipLength(*m_MuscleClip);
    return GetRange().second;
}

void AnimationClip::SetCurve(const std::string& path, int classID, PPtr<MonoScript> script, const std::string& property,
                             const AnimationCurve* curve)
{
    if (m_AnimationType != kLegacy)
    {
        VOREL_ERROR("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips");
        return;
    }
    if (classID == -1)
    {
        VOREL_ERROR("Can't assign curve because the type does not inherit from Component.");
        return;
    }

    // One transform channel: its curve list, its two property names, its component count and the
    // removal text.
    struct Channel
    {
        const char* stored;
        const char* script;
        const char* removal;
    };
    static const Channel kRotation = {"m_LocalRotation", "localRotation", "Can't remove individual animation rotation curve "};
    static const Channel kPosition = {"m_LocalPosition", "localPosition", "Can't remove individual position animation curve "};
    static const Channel kScale = {"m_LocalScale", "localScale", "Can't remove individual scale animation curve "};

    auto transformChannel = [&](auto& curves, const Channel& channel, int components, auto combine) -> bool {
        if (curve)
        {
            auto it = FindByPath(curves, path);
            if (it == curves.end())
            {
                curves.emplace_back();
                curves.back().path = path;
                it = curves.end() - 1;
            }
            const int component = TransformComponent(property, components);
            if (component < 0)
                VOREL_ERROR("Can't assign curve because " + property + " is not a valid Transform property.");
            else
                combine(*curve, component, it->curve);
            return true;
        }
        if (property != channel.stored && property != channel.script)
        {
            VOREL_ERROR(channel.removal + property + " you must remove the entire animation curve with " + channel.stored + ".");
            return false;
        }
        auto it = FindByPath(curves, path);
        if (it != curves.end())
            curves.erase(it);
        return true;
    };

    bool modified;
    if (classID == kTransformClassID && (StartsWith(property, kRotation.stored) || StartsWith(property, kRotation.script)))
        modified = transformChannel(m_RotationCurves, kRotation, 4, [](const AnimationCurve& f, int c, AnimationCurveQuat& q) {
            CombineFloatCurveIntoQuaternionCurve(f, c, q);
        });
    else if (classID == kTransformClassID && (StartsWith(property, kPosition.stored) || StartsWith(property, kPosition.script)))
        modified = transformChannel(m_PositionCurves, kPosition, 3, [](const AnimationCurve& f, int c, AnimationCurveVec3& v) {
            CombineFloatCurveIntoVector3Curve(f, c, v);
        });
    else if (classID == kTransformClassID && (StartsWith(property, kScale.stored) || StartsWith(property, kScale.script)))
        modified = transformChannel(m_ScaleCurves, kScale, 3, [](const AnimationCurve& f, int c, AnimationCurveVec3& v) {
            CombineFloatCurveIntoVector3Curve(f, c, v);
        });
    else
    {
        auto it = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(), [&](const FloatCurve& c) {
            return c.classID == classID && c.path == path && c.attribute == property && c.script == script;
        });
        if (curve)
        {
            if (it == m_FloatCurves.end())
            {
                m_FloatCurves.emplace_back();
                it = m_FloatCurves.end() - 1;
                it->path = path;
                it->attribute = property;
                it->classID = classID;
                it->script = script;
            }
            it->curve.Assign(curve->GetKeys().data(), curve->GetKeyCount(), curve->GetPreInfinityCode(), curve->GetPostInfinityCode());
            modified = true;
        }
        else
        {
            modified = it != m_FloatCurves.end();
            if (modified)
                m_FloatCurves.erase(it);
        }
    }
    if (modified)
        ClipWasModified(true);
}

void AnimationClip::ClearCurves()
{
    // An animator clip's muscle clip is pointed into by controllers and animators: it stays.
    if (m_AnimationType != kLegacy)
    {
        VOREL_ERROR("Can't use AnimationClip::ClearCurves at Runtime on non Legacy AnimationClips");
        return;
    }
    QuaternionCurves().swap(m_RotationCurves);
    Vector3Curves().swap(m_PositionCurves);
    Vector3Curves().swap(m_ScaleCurves);
    FloatCurves().swap(m_FloatCurves);
    PPtrCurves().swap(m_PPtrCurves);
    ClipWasModified(true);
}

void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& c : m_RotationCurves)
        ::EnsureQuaternionContinuity(c.curve);
    if (s_StateHook)
        s_StateHook(this, m_States);
}

namespace
{
bool EarlierEvent(const AnimationEvent& a, const AnimationEvent& b)
{
    return a.time < b.time;
}
bool HoldsUnorderedTime(const AnimationClip::Events& events)
{
    return std::any_of(events.begin(), events.end(), [](const AnimationEvent& e) { return std::isnan(e.time); });
}
} // namespace

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    // A NaN time, new or in the list, orders against nothing: the event goes in at once where the
    // binary search over the list as it is puts it. Other adds wait for the next read.
    if (std::isnan(event.time) || (m_AddedEvents.empty() && HoldsUnorderedTime(m_Events)))
    {
        MergeAddedEvents();
        auto at = std::lower_bound(m_Events.begin(), m_Events.end(), event.time,
                                   [](const AnimationEvent& e, float time) { return e.time < time; });
        m_Events.insert(at, event);
    }
    else
    {
        m_AddedFirst = m_AddedEvents.empty() ? event.time : std::min(m_AddedFirst, event.time);
        m_AddedLast = m_AddedEvents.empty() ? event.time : std::max(m_AddedLast, event.time);
        m_AddedEvents.push_back(event);
    }
    ClipWasModified(false);
}

void AnimationClip::MergeAddedEventsNow() const
{
    // Each add went before the events of its time: of the adds at one time the latest comes first,
    // and all of them before the events that were in the list already.
    std::reverse(m_AddedEvents.begin(), m_AddedEvents.end());
    std::stable_sort(m_AddedEvents.begin(), m_AddedEvents.end(), EarlierEvent);
    Events merged;
    merged.reserve(m_Events.size() + m_AddedEvents.size());
    std::merge(std::make_move_iterator(m_AddedEvents.begin()), std::make_move_iterator(m_AddedEvents.end()),
               std::make_move_iterator(m_Events.begin()), std::make_move_iterator(m_Events.end()),
               std::back_inserter(merged), EarlierEvent);
    m_Events.swap(merged);
    Events().swap(m_AddedEvents);
}

void AnimationClip::FireAnimationEvents(float from, float to, Component& target)
{
    MergeAddedEvents();
    if (from == to || m_Events.empty())
        return;
    if (from < to)
    {
        size_t first = 0;
        if (from == 0.0f && m_Events[0].time == 0.0f)
        {
            FireAnimationEventThroughDispatch(m_Events[0], nullptr, target);
            first = 1;
        }
        for (size_t i = first; i < m_Events.size(); ++i)
            if (from < m_Events[i].time && m_Events[i].time <= to)
                FireAnimationEventThroughDispatch(m_Events[i], nullptr, target);
        return;
    }
    // Wrapped around the end: the rest of the old pass, then the new pass up to and with to (the
    // next step starts after to, so an event exactly at to would otherwise never fire).
    for (size_t i = 0; i < m_Events.size(); ++i)
        if (m_Events[i].time > from)
            FireAnimationEventThroughDispatch(m_Events[i], nullptr, target);
    for (size_t i = 0; i < m_Events.size(); ++i)
        if (m_Events[i].time <= to)
            FireAnimationEventThroughDispatch(m_Events[i], nullptr, target);
}

Kinemor::ClipMuscleConstant* AnimationClip::EnsureMuscleClip()
{
    return EnsureMuscleClip(m_MuscleClipSize != 0);
}

Kinemor::ClipMuscleConstant* AnimationClip::EnsureMuscleClip(bool reserveStoredSize)
{
    if (m_MuscleClip)
        return m_MuscleClip;
    if (reserveStoredSize)
        m_ClipAllocator.Reserve(m_MuscleClipSize);
    m_MuscleClip = Kinemor::memory::New<Kinemor::ClipMuscleConstant>(m_ClipAllocator);
    return m_MuscleClip;
}

void AnimationClip::CompressRotationCurves(std::vector<CompressedQuaternionCurve>& out) const
{
    out.resize(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& c = m_RotationCurves[i];
        if (!reported && c.curve.GetKeyCount() && c.curve.GetKey(0).time < -0.00001f)
        {
            reported = true;
            VOREL_LOG(std::string("Animation Clip ") + GetName() +
                      " contains negative time keys. This may cause your animation to look wrong, as negative time keys are not supported in compressed animation clips!");
        }
        out[i].Compress(c.curve, c.path);
    }
}

void AnimationClip::DecompressRotationCurves(const std::vector<CompressedQuaternionCurve>& in)
{
    QuaternionCurves curves(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        if (!in[i].Decompress(curves[i].curve, curves[i].path))
        {
            // The record's counts disagree: the curve keeps its path and no keys.
            curves[i].path = in[i].m_Path;
            VOREL_ERROR_OBJECT(std::string("Animation Clip ") + GetName() + ": the compressed rotation curve of '" +
                                   in[i].m_Path + "' is damaged and reads without keys.",
                               GetInstanceID());
        }
    m_RotationCurves.swap(curves);
}

template<class TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsTypeTree)
    {
        Kinemor::ClipMuscleConstant description;
        description.TransferTypeTree(transfer);
    }
    else if constexpr (TransferFunction::kIsReading || TransferFunction::kIsWriting)
    {
        // A read reserves the stored size only when the stream could hold it: a damaged size is
        // not reserved, and the clip then grows block by block.
        Kinemor::ClipMuscleConstant* clip = EnsureMuscleClip(ShouldReserveBlob(transfer, m_MuscleClipSize));
        if (clip)
        {
            if constexpr (TransferFunction::kIsReading)
                clip->TransferRead(transfer, m_ClipAllocator);
            else
                clip->TransferWrite(transfer, m_ClipAllocator);
        }
        else if constexpr (TransferFunction::kIsReading)
            transfer.FailRead(std::string("Animation Clip ") + GetName() + ": no memory for its muscle clip");
        else
        {
            Kinemor::ClipMuscleConstant standIn;
            standIn.TransferWrite(transfer, m_ClipAllocator);
        }
    }
}

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_AnimationType, "m_AnimationType");
    transfer.Transfer(m_Compressed, "m_Compressed", kMetaNotEditable);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kMetaNotEditable);
    transfer.Align();

    if constexpr (TransferFunction::kIsReading)
    {
        QuaternionCurves plain;
        std::vector<CompressedQuaternionCurve> compressed;
        transfer.Transfer(plain, "m_RotationCurves", kMetaHideInEditor);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaHideInEditor);
        if (m_Compressed)
            DecompressRotationCurves(compressed);
        else
            m_RotationCurves.swap(plain);
        KeepExactCapacity(m_RotationCurves);
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        QuaternionCurves none;
        std::vector<CompressedQuaternionCurve> compressed;
        if (m_Compressed)
            CompressRotationCurves(compressed);
        transfer.Transfer(m_Compressed ? none : m_RotationCurves, "m_RotationCurves", kMetaHideInEditor);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaHideInEditor);
    }
    else
    {
        std::vector<CompressedQuaternionCurve> compressed;
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kMetaHideInEditor);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaHideInEditor);
    }
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kMetaHideInEditor);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kMetaHideInEditor);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kMetaHideInEditor);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kMetaHideInEditor);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    TransferMuscleClip(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    if constexpr (TransferFunction::kIsReading)
        Events().swap(m_AddedEvents); // the stored list replaces the events
    else
        MergeAddedEvents();
    transfer.Transfer(m_Events, "m_Events", kMetaHideInEditor);

    if constexpr (TransferFunction::kIsReading)
    {
        KeepExactCapacity(m_PositionCurves);
        KeepExactCapacity(m_ScaleCurves);
        KeepExactCapacity(m_FloatCurves);
        KeepExactCapacity(m_PPtrCurves);
        for (PPtrCurve& c : m_PPtrCurves)
            KeepExactCapacity(c.curve);
        KeepExactCapacity(m_ClipBindingConstant.genericBindings);
        KeepExactCapacity(m_ClipBindingConstant.pptrCurveMapping);
        KeepExactCapacity(m_Events);
        const Kinemor::Clip* curves = m_MuscleClip ? m_MuscleClip->m_Clip.Get() : nullptr;
        if (curves && !Kinemor::StreamedCurveCountFitsItsData(curves->m_StreamedClip))
        {
            // Its sampling memory would be sized by the stored count: the clip keeps no animator data.
            VOREL_ERROR_OBJECT(std::string("Animation Clip '") + GetName() +
                                   "' is not loaded as an animator clip: its m_MuscleClip.m_Clip.m_StreamedClip.curveCount (" +
                                   std::to_string(curves->m_StreamedClip.curveCount) + ") is more than its " +
                                   std::to_string(curves->m_StreamedClip.dataCount) + " data words describe.",
                               GetInstanceID());
            ClearRuntimeData();
        }
    }
}

// ------------------------------------------------------------------------------ range extraction

void ExtractAnimationClipRange(AnimationClip& source, AnimationClip& destination, float start, float stop, bool addLoopFrame)
{
    const float from = std::min(start, stop);
    const float to = std::max(start, stop);
    const float rate = source.GetSampleRate();
    auto extract = [&](auto& sourceCurves, auto& destinationCurves) {
        for (auto& c : sourceCurves)
        {
            typename std::decay<decltype(c)>::type piece;
            if (!ExtractCurveRange(c.curve, from, to, piece.curve))
                continue;
            piece.path = c.path;
            if constexpr (std::is_same<decltype(piece), FloatCurve>::value)
            {
                piece.attribute = c.attribute;
                piece.classID = c.classID;
                piece.script = c.script;
            }
            const auto& keys = piece.curve.GetKeys();
            piece.curve.Assign(keys.data(), int(keys.size()), kCurveWrapClamp, kCurveWrapClamp);
            if (addLoopFrame)
                AddLoopFrame(piece.curve, to - from, rate);
            destinationCurves.push_back(std::move(piece));
        }
    };
    extract(source.GetRotationCurves(), destination.GetRotationCurves());
    extract(source.GetPositionCurves(), destination.GetPositionCurves());
    extract(source.GetScaleCurves(), destination.GetScaleCurves());
    extract(source.GetFloatCurves(), destination.GetFloatCurves());
}

// ---------------------------------------------------------------------------------- registration

VOREL_IMPLEMENT_ABSTRACT_CLASS(Motion, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)
VOREL_IMPLEMENT_CLASS(AnimationClip, nullptr, nullptr, nullptr)

namespace
{
void RegisterImplementations()
{
    if (!HasClassImplementation(Motion::kClassID))
        RegisterClassImplementation(Motion::GetClassImplementation());
    if (!HasClassImplementation(AnimationClip::kClassID))
        RegisterClassImplementation(AnimationClip::GetClassImplementation());
}
}

void RegisterAnimationClipFieldRenames()
{
    RegisterSerializedFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterSerializedFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void RegisterAnimationClipClasses()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    RegisterAnimationClipFieldRenames();
    AddModuleClassRegistrationHook(&RegisterImplementations);
}
