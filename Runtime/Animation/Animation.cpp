#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Serialize/SerializedStateCopy.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Animation)
VOREL_IMPLEMENT_CLASS(Animation, &Animation::InitializeClass, nullptr, &Animation::CleanupClass)

namespace
{
const float kActiveWeight = 0.0001f;
const float kRotationIdentityLength = 0.00001f;
// The weight of a state sampled once more at the time where it stopped itself: just above the
// activity threshold, so that alone it sets its last pose and beside others it adds almost nothing.
const float kStoppedSampleWeight = 0.0001001f;
const char kQueuedCloneSuffix[] = " - Queued Clone";

uint64_t s_MaskRebuilds = 0;

uint64_t s_WeightComputations = 0;

double CurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetCurTime() : 0.0;
}

bool IsActive(const AnimationState& state)
{
    return state.GetClip() && state.GetEnabled() && state.GetWeight() > kActiveWeight;
}

bool IsBlended(const AnimationState& state) { return IsActive(state) && state.GetBlendMode() == AnimationState::kBlend; }

bool IsTransformKind(uint32_t kind)
{
    return kind == BoundCurve::kLocalPosition || kind == BoundCurve::kLocalRotation || kind == BoundCurve::kLocalScale;
}

AnimationCurve* SlotCurve(const AnimationState& state, size_t boundCurve)
{
    const AnimationState::Curves* curves = state.GetCurves();
    return curves && boundCurve < curves->size() ? (*curves)[boundCurve] : nullptr;
}

// The state table stores every curve as AnimationCurve*; the bound curve's kind tells its type.
AnimationCurveVec3& AsVector(AnimationCurve* curve) { return *reinterpret_cast<AnimationCurveVec3*>(curve); }
AnimationCurveQuat& AsRotation(AnimationCurve* curve) { return *reinterpret_cast<AnimationCurveQuat*>(curve); }
template<class Curve>
AnimationCurve* AsSlot(Curve& curve)
{
    return reinterpret_cast<AnimationCurve*>(&curve);
}

// Greater layer first; within a layer the greater name (bytes over the common length, then the
// longer) first.
bool StateComesFirst(const AnimationState* a, const AnimationState* b)
{
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    const std::string& x = a->GetName();
    const std::string& y = b->GetName();
    const size_t common = std::min(x.size(), y.size());
    const int order = std::memcmp(x.data(), y.data(), common);
    if (order != 0)
        return order > 0;
    return x.size() > y.size();
}

// The layer weights of the considered states (list order, consecutive states of one layer form a
// group): a group takes what the groups above left, scaled down when its weights sum above 1;
// the result is normalised to sum 1 (all 0 when nothing is left).
template<class Considered>
void LayerWeights(AnimationState* const* states, int count, float* weights, Considered considered)
{
    float remaining = 1.0f;
    float total = 0.0f;
    int i = 0;
    while (i < count)
    {
        if (!considered(i))
        {
            weights[i++] = 0.0f;
            continue;
        }
        const int layer = states[i]->GetLayer();
        float sum = 0.0f;
        int end = i;
        for (int j = i; j < count; ++j)
        {
            if (!considered(j))
                continue;
            if (states[j]->GetLayer() != layer)
                break;
            sum += states[j]->GetWeight();
            end = j + 1;
        }
        const float scale = remaining / std::max(1.0f, sum);
        remaining = std::max(0.0f, remaining - remaining * sum);
        for (int j = i; j < end; ++j)
        {
            if (!considered(j))
            {
                weights[j] = 0.0f;
                continue;
            }
            weights[j] = states[j]->GetWeight() * scale;
            total += weights[j];
        }
        i = end;
    }
    if (total > kActiveWeight)
        for (int k = 0; k < count; ++k)
            weights[k] /= total;
    else
        for (int k = 0; k < count; ++k)
            weights[k] = 0.0f;
}

inline Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(Dot(q, q));
    if (!(length >= kRotationIdentityLength))
        return Quaternionf(0, 0, 0, 1);
    return q * (1.0f / length);
}

// Sign-aligned accumulation of weighted rotations.
inline void AccumulateRotation(Quaternionf& sum, const Quaternionf& q, float w)
{
    if (Dot(sum, q) < 0.0f)
        sum = sum + q * -w;
    else
        sum = sum + q * w;
}

// Small weight arrays live on the stack, larger ones on the heap.
class WeightBuffer
{
public:
    explicit WeightBuffer(size_t count)
    {
        if (count > kInline)
        {
            m_Heap.resize(count);
            m_Data = m_Heap.data();
        }
        else
            m_Data = m_Inline;
    }
    float* data() { return m_Data; }

private:
    enum { kInline = 64 };
    float m_Inline[kInline];
    std::vector<float> m_Heap;
    float* m_Data;
};

// Runs the after-load step (mode 0) once per run of consecutive writes to float or bool fields of
// one object.
class AfterLoadRuns
{
public:
    void Wrote(const BoundCurve& curve)
    {
        const uint32_t kind = curve.GetKind();
        if (kind != BoundCurve::kFloatField && kind != BoundCurve::kBoolField)
            return;
        if (m_Pending && m_Pending != curve.targetObject)
            m_Pending->AfterLoad(kAwakeDefault);
        m_Pending = curve.targetObject;
    }
    void Finish()
    {
        if (m_Pending)
            m_Pending->AfterLoad(kAwakeDefault);
        m_Pending = nullptr;
    }

private:
    Object* m_Pending = nullptr;
};

// Writes one blended value into its target (transform channels directly, others by kind).
void WriteVector(const BoundCurve& curve, const Vector3f& value)
{
    *static_cast<Vector3f*>(curve.target) = value;
    if (curve.GetKind() == BoundCurve::kLocalScale)
        static_cast<Transform*>(curve.targetObject)->RecalculateScaleType();
}
} // namespace

uint64_t Animation::GetMaskRebuildCount() { return s_MaskRebuilds; }
uint64_t Animation::GetWeightComputationCount() { return s_WeightComputations; }

Animation::Animation(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_ListNode.owner = this;
    std::fill(m_ActiveStates, m_ActiveStates + kMaxActiveStates, nullptr);
}

Animation::~Animation()
{
    UnregisterFromRenderers();
    DestroyAllStates();
    ClearBoundCurves();
    m_Queue.clear();
    m_SyncedLayers.clear();
    m_Animations.clear();
    m_ListNode.Unlink();
}

// ---- life cycle ----

void Animation::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    UnregisterFromRenderers();
    if (m_CullingType == kCullingBasedOnRenderers && !m_States.empty())
        RegisterWithRenderers();
    if (m_PlayAutomatically && (mode & (kAwakeDidLoadFromDisk | kAwakeInstantiateOrCreateFromCode | kAwakeActivate)) &&
        GetGameObjectPtr() && GetGameObjectPtr()->IsActiveInHierarchy() && IsWorldPlaying())
        PlayDefault(kStopAll);
}

void Animation::Deactivate(int operation)
{
    Super::Deactivate(operation);
    if (operation == 1)
        return;
    Stop();
    if (!m_BoundCurves.empty())
        ClearBoundCurves();
}

void Animation::AddToManager()
{
    m_ListNode.Unlink();
    AnimationUpdateLists* lists = GetAnimationUpdateLists();
    if (!lists)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActiveInHierarchy())
        return;
    if (IsWorldPlaying())
    {
        if (!GetEnabled() || (!m_Visible && m_CullingType != kCullingAlwaysAnimate) || m_States.empty())
            return;
        (m_AnimatePhysics ? lists->fixedStep : lists->frame).PushBack(m_ListNode);
    }
    else
        lists->frame.PushBack(m_ListNode);
}

void Animation::RemoveFromManager() { m_ListNode.Unlink(); }

// ---- states ----

bool Animation::IsLegacyClip(AnimationClip& clip) const
{
    if (clip.GetAnimationType() == AnimationClip::kLegacy)
        return true;
    VOREL_WARNING_OBJECT(FormatString("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                                      clip.GetName(), GetName()),
                         clip.GetInstanceID());
    return false;
}

int Animation::StateWrapMode(AnimationClip& clip) const { return clip.GetWrapMode() != 0 ? clip.GetWrapMode() : m_WrapMode; }

AnimationState* Animation::MakeState(AnimationClip& clip, const std::string& name)
{
    AnimationState* state = new AnimationState();
    m_States.push_back(state);
    state->Init(name, &clip, CurrentTime(), StateWrapMode(clip), false);
    m_ActiveCount = 0;
    return state;
}

void Animation::BuildAnimationStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    DestroyAllStates();
    m_States.reserve(m_Animations.size());
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference.GetInstanceID() ? reference.Get() : nullptr;
        if (!clip || !IsLegacyClip(*clip))
            continue;
        MakeState(*clip, clip->GetName());
    }
    if (m_CullingType == kCullingBasedOnRenderers)
        RegisterWithRenderers();
    m_DirtyFlags |= kRebind | kResort;
    AddToManager();
}

void Animation::DestroyStateAt(size_t index)
{
    AnimationState* state = m_States[index];
    RemoveQueueEntriesOf(state);
    m_States.erase(m_States.begin() + ptrdiff_t(index));
    // A clone made from this state reads its curve table: it gets a table of its own at the next
    // sample's binding.
    if (state->HasFlag(AnimationState::kOwnsCurves) && state->GetCurves())
        for (AnimationState* other : m_States)
            if (other->GetCurves() == state->GetCurves())
            {
                other->SetCurves(nullptr, false);
                m_DirtyFlags |= kRebind;
            }
    delete state;
    m_DirtyFlags |= kResort;
    m_ActiveCount = 0;
}

void Animation::DestroyAllStates()
{
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
    m_Queue.clear();
    m_ActiveCount = 0;
}

void Animation::RemoveQueueEntriesOf(const AnimationState* state)
{
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [state](const QueuedAnimation& entry) { return entry.state == state; }),
                  m_Queue.end());
}

bool Animation::HasState(const AnimationState& state) const
{
    return std::find(m_States.begin(), m_States.end(), &state) != m_States.end();
}

void Animation::SortStates()
{
    std::sort(m_States.begin(), m_States.end(), &StateComesFirst);
    m_ActiveCount = 0;
    m_DirtyFlags &= ~uint32_t(kResort);
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

int Animation::GetStateCount()
{
    BuildAnimationStates();
    return int(m_States.size());
}

AnimationState& Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    return *m_States[size_t(index)];
}

void Animation::ReportMissingState(const std::string& name) const
{
    VOREL_ERROR_OBJECT(FormatString("The animation state %s could not be played because it couldn't be found!\n"
                                    "Please attach an animation clip with the name '%s' or call this function only "
                                    "for existing animations.",
                                    name.c_str(), name.c_str()),
                       GetInstanceID());
}

void Animation::ReportNotAttached(const AnimationState& state) const
{
    VOREL_ERROR_OBJECT(FormatString("The animation state %s could not be played because it is not attached to the "
                                    "animation component!\nYou have to provide an animation state that is attached "
                                    "to the same animation component.",
                                    state.GetName().c_str()),
                       GetInstanceID());
}

// ---- play commands ----

bool Animation::Play(const std::string& name, int playMode)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        ReportMissingState(name);
        return true;
    }
    PlayState(*state, playMode);
    return true;
}

void Animation::PlayState(AnimationState& state, int playMode)
{
    if (playMode == kPlayQueued)
        QueueCrossFadeState(state, 0.0f, kCompleteOthers, kStopSameLayer);
    else
        CrossFadeState(state, 0.0f, playMode, true);
}

bool Animation::PlayDefault(int playMode)
{
    AnimationClip* clip = m_Animation.GetInstanceID() ? m_Animation.Get() : nullptr;
    if (!clip)
        return false;
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
        {
            PlayState(*state, playMode);
            return true;
        }
    VOREL_LOG_OBJECT("Default clip could not be found in attached animations list.", GetInstanceID());
    return false;
}

void Animation::CrossFade(const std::string& name, float fadeLength, int playMode)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        ReportMissingState(name);
        return;
    }
    CrossFadeState(*state, fadeLength, playMode, true);
}

void Animation::CrossFadeState(AnimationState& target, float fadeLength, int playMode, bool clearQueue)
{
    const bool allLayers = (playMode & kStopAll) != 0;
    const int layer = target.GetLayer();
    bool found = false;
    for (AnimationState* state : m_States)
    {
        if (!allLayers && state->GetLayer() != layer)
            continue;
        if (state == &target)
        {
            state->SetEnabled(true);
            if (fadeLength > 0.001f)
                state->SetupFade(1.0f, fadeLength, false);
            else
                state->SetWeightTargetImmediate(1.0f, false);
            state->SetFadeOutLength(fadeLength);
            found = true;
        }
        else if (fadeLength > 0.001f)
            state->SetupFade(0.0f, fadeLength, true);
        else
        {
            state->Stop();
            state->SetWeight(0.0f);
        }
    }
    if (clearQueue)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* queued = m_Queue[i].state;
            if (allLayers || queued->GetLayer() == layer)
            {
                queued->Stop();
                queued->SetFlag(AnimationState::kAutoDelete | AnimationState::kDeleteMe, true);
                m_Queue.erase(m_Queue.begin() + ptrdiff_t(i));
            }
            else
                ++i;
        }
    }
    if (!found)
        ReportNotAttached(target);
}

void Animation::Blend(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        ReportMissingState(name);
        return;
    }
    BlendState(*state, targetWeight, fadeLength);
}

void Animation::BlendState(AnimationState& state, float targetWeight, float fadeLength)
{
    if (!HasState(state))
    {
        ReportNotAttached(state);
        return;
    }
    state.SetEnabled(true);
    state.SetupFade(targetWeight, fadeLength, false);
    state.SetFadeOutLength(fadeLength);
}

AnimationState* Animation::QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        ReportMissingState(name);
        return nullptr;
    }
    return QueueCrossFadeState(*state, fadeLength, queueMode, playMode);
}

AnimationState* Animation::QueueCrossFadeState(AnimationState& state, float fadeLength, int queueMode, int playMode)
{
    AnimationState* clone = CloneQueuedState(state);
    if (!clone)
    {
        ReportNotAttached(state);
        return nullptr;
    }
    clone->SetFlag(AnimationState::kAutoDelete, true);
    if (queueMode != kCompleteOthers)
        CrossFadeState(*clone, fadeLength, playMode, true);
    else
        m_Queue.push_back(QueuedAnimation{playMode, 0, fadeLength, clone});
    return clone;
}

AnimationState* Animation::CloneQueuedState(AnimationState& source)
{
    if (!HasState(source))
        return nullptr;
    AnimationState* clone = new AnimationState();
    clone->Init(source.GetName() + kQueuedCloneSuffix, source.GetClip(), CurrentTime(), source.GetWrapMode(), true);
    clone->SetParentName(source.GetName());
    clone->SetLayer(source.GetLayer());
    clone->ClearDirtyMask();
    clone->SetCurves(source.GetCurves(), false);
    m_States.push_back(clone);
    m_DirtyFlags |= kResort;
    m_ActiveCount = 0;
    return clone;
}

void Animation::Stop()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
}

void Animation::StopByName(const std::string& name)
{
    for (AnimationState* state : m_States)
    {
        const std::string& compared = state->HasFlag(AnimationState::kIsClone) ? state->GetParentName() : state->GetName();
        if (compared == name)
            state->Stop();
    }
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [&name](const QueuedAnimation& entry) { return entry.state->GetParentName() == name; }),
                  m_Queue.end());
}

void Animation::Rewind()
{
    for (AnimationState* state : m_States)
        state->SetTime(0.0);
}

void Animation::RewindByName(const std::string& name)
{
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
        {
            state->SetTime(0.0);
            return;
        }
}

bool Animation::IsPlaying() const
{
    for (const AnimationState* state : m_States)
        if (state->GetEnabled())
            return true;
    return false;
}

bool Animation::IsPlayingByName(const std::string& name)
{
    BuildAnimationStates();
    for (const AnimationState* state : m_States)
    {
        if (!state->GetEnabled())
            continue;
        if (state->HasFlag(AnimationState::kIsClone) ? state->GetParentName() == name : state->GetName() == name)
            return true;
    }
    return false;
}

void Animation::SyncLayer(int layer) { m_SyncedLayers.insert(layer); }

void Animation::Sample()
{
    bool anyActive = false;
    for (AnimationState* state : m_States)
    {
        m_DirtyFlags |= state->GetDirtyMask();
        state->ClearDirtyMask();
        anyActive = anyActive || IsActive(*state);
    }
    if (anyActive)
        SampleInternal();
}

// ---- clips ----

void Animation::AddClip(AnimationClip& source, const std::string& newName, int firstFrame, int lastFrame, bool addLoopFrame)
{
    if (!IsLegacyClip(source))
        return;
    const bool wholeClip = firstFrame == kWholeClipFirstFrame && lastFrame == kWholeClipLastFrame && !addLoopFrame;
    AnimationClip* clip = &source;
    if (!wholeClip || newName != source.GetName())
    {
        clip = static_cast<AnimationClip*>(Object::Produce(ClassID::AnimationClip, 0, kMemAnimation, kCreateObjectDefault));
        CopySerializedFields(source, *clip);
        clip->SetName(newName.c_str());
        if (!wholeClip)
        {
            const float rate = source.GetSampleRate();
            float start = float(firstFrame) / rate;
            float stop = float(lastFrame) / rate;
            // A rate of 0 gives infinite or undefined bounds: undefined ones start at 0.
            if (start != start)
                start = 0.0f;
            if (stop != stop)
                stop = 0.0f;
            if (start > stop)
                std::swap(start, stop);
            clip->ClearCurves();
            ExtractAnimationClipRange(source, *clip, start, stop, addLoopFrame);
        }
    }

    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* existing = entry.GetInstanceID() ? entry.Get() : nullptr;
        if (existing && newName == existing->GetName())
        {
            entry = PPtr<AnimationClip>(clip);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));

    if (m_States.empty())
        return;
    m_DirtyFlags |= kRebind;
    for (size_t i = 0; i < m_States.size(); ++i)
        if (m_States[i]->GetName() == newName)
        {
            DestroyStateAt(i);
            break;
        }
    MakeState(*clip, newName);
    m_DirtyFlags |= kResort;
}

void Animation::RemoveClip(AnimationClip& clip)
{
    bool removed = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
        if (m_Animations[i].GetInstanceID() == clip.GetInstanceID())
        {
            m_Animations.erase(m_Animations.begin() + ptrdiff_t(i));
            removed = true;
        }
    if (!removed)
        return;
    // Queued clones play the clip too: they go with their queue entries.
    for (size_t i = m_States.size(); i-- > 0;)
        if (m_States[i]->GetClip() == &clip)
            DestroyStateAt(i);
    m_DirtyFlags |= kRebind;
}

void Animation::RemoveClipByName(const std::string& name)
{
    bool removed = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        AnimationClip* clip = m_Animations[i].GetInstanceID() ? m_Animations[i].Get() : nullptr;
        if (clip && name == clip->GetName())
        {
            m_Animations.erase(m_Animations.begin() + ptrdiff_t(i));
            removed = true;
        }
    }
    if (!removed)
        return;
    for (size_t i = m_States.size(); i-- > 0;)
        if (m_States[i]->GetName() == name)
        {
            // Clones share the state's curve table: they are rebound before the next sample.
            DestroyStateAt(i);
        }
    m_DirtyFlags |= kRebind;
}

// ---- settings ----

void Animation::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    for (AnimationState* state : m_States)
        state->SetWrapMode(mode);
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    if (!m_ListNode.IsLinked())
        return;
    AnimationUpdateLists* lists = GetAnimationUpdateLists();
    if (lists)
        (m_AnimatePhysics ? lists->fixedStep : lists->frame).PushBack(m_ListNode);
}

void Animation::SetCullingType(int type)
{
    if (m_CullingType == kCullingAlwaysAnimate)
        RemoveFromManager();
    else if (m_CullingType == kCullingBasedOnRenderers)
        UnregisterFromRenderers();
    m_CullingType = (type == 2 || type == 3) ? int(kCullingBasedOnRenderers) : type;
    if (m_CullingType == kCullingAlwaysAnimate)
    {
        if (!m_ListNode.IsLinked())
            AddToManager();
    }
    else if ((type == 1 || type == 2 || type == 3) && !m_States.empty())
        RegisterWithRenderers();
}

// ---- culling ----

void Animation::VisibilityCallback(void* userData, Object* sender, int eventCode)
{
    Animation& animation = *static_cast<Animation*>(userData);
    switch (eventCode)
    {
    case kEventBecameVisible: animation.SetVisible(true); break;
    case kEventBecameInvisible: animation.RecomputeVisibility(); break;
    case kEventWillDestroy:
    {
        std::vector<Renderer*>& renderers = animation.m_Renderers;
        auto found = std::find(renderers.begin(), renderers.end(), static_cast<Renderer*>(sender));
        if (found != renderers.end())
        {
            *found = renderers.back();
            renderers.pop_back();
        }
        animation.RecomputeVisibility();
        break;
    }
    default: break;
    }
}

void Animation::RegisterWithRenderers()
{
    UnregisterFromRenderers();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject ? gameObject->GetTransformPtr() : nullptr;
    if (root)
    {
        auto visit = [this](Transform& transform) {
            GameObject* owner = transform.GetGameObjectPtr();
            Component* found = owner ? owner->QueryComponentByDerivedClass(ClassID::Renderer) : nullptr;
            if (found)
            {
                Renderer* renderer = static_cast<Renderer*>(found);
                m_Renderers.push_back(renderer);
                EventList::AddEventCallback(*renderer, &Animation::VisibilityCallback, this);
            }
        };
        visit(*root);
        Transform::WalkSubtree(*root, [&](Transform& t) { visit(t); return true; }, [](Transform&) {});
    }
    RecomputeVisibility();
}

void Animation::UnregisterFromRenderers()
{
    for (Renderer* renderer : m_Renderers)
        EventList::RemoveEventCallback(*renderer, &Animation::VisibilityCallback, this);
    m_Renderers.clear();
}

void Animation::RecomputeVisibility()
{
    bool visible = false;
    for (Renderer* renderer : m_Renderers)
        visible = visible || renderer->IsVisibleInScene();
    SetVisible(visible);
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasListed = m_ListNode.IsLinked();
    AddToManager();
    // Catch up at once with the time that passed while culled.
    if (!wasListed && m_ListNode.IsLinked())
        UpdateAnimation(CurrentTime());
}

// ---- the update ----

void Animation::SyncLayerTime(int layer)
{
    float weightSum = 0.0f, speedSum = 0.0f, timeSum = 0.0f;
    for (AnimationState* state : m_States)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float w = std::max(0.0f, state->GetWeight());
        const float length = state->GetLength();
        weightSum += w;
        speedSum += w * state->GetSpeed() / length;
        timeSum += w * float(state->GetTime() / length);
    }
    if (!(weightSum > kActiveWeight))
        return;
    const float speed = speedSum / weightSum;
    const float time = timeSum / weightSum;
    for (AnimationState* state : m_States)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float length = state->GetLength();
        state->SetSyncedSpeed(length * speed);
        state->SetTime(double(length * time));
    }
}

void Animation::UpdateQueuedAnimations(bool& needsSample)
{
    float layerRemainder = -1.0f;
    float overallRemainder = -1.0f;
    int cachedLayer = 0;
    auto recompute = [&](int layer) {
        layerRemainder = overallRemainder = 0.0f;
        cachedLayer = layer;
        for (AnimationState* state : m_States)
        {
            if (!state->GetEnabled())
                continue;
            const int wrap = state->GetWrapMode();
            if (wrap == 0 || wrap == 1)
            {
                const float d = state->GetRangeStop() - float(state->GetTime());
                overallRemainder = std::max(overallRemainder, d);
                if (state->GetLayer() == layer)
                    layerRemainder = std::max(layerRemainder, d);
            }
            else
            {
                overallRemainder = std::numeric_limits<float>::infinity();
                if (state->GetLayer() == layer)
                    layerRemainder = std::numeric_limits<float>::infinity();
            }
        }
    };
    for (size_t i = 0; i < m_Queue.size();)
    {
        const QueuedAnimation entry = m_Queue[i];
        const int layer = entry.state->GetLayer();
        float remainder;
        if ((entry.mode & kStopAll) == 0)
        {
            if (layer != cachedLayer || layerRemainder < 0.0f)
                recompute(layer);
            remainder = layerRemainder;
        }
        else
        {
            if (overallRemainder < 0.0f)
                recompute(layer);
            remainder = overallRemainder;
        }
        if (remainder <= entry.fadeLength)
        {
            m_Queue.erase(m_Queue.begin() + ptrdiff_t(i));
            CrossFadeState(*entry.state, entry.fadeLength, entry.mode, false);
            needsSample = true;
            layerRemainder = overallRemainder = -1.0f;
        }
        else
            ++i;
    }
}

void Animation::UpdateAnimation(double now)
{
    for (int layer : m_SyncedLayers)
        SyncLayerTime(layer);

    bool needsSample = false;
    std::vector<AnimationState*> stopped;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->GetEnabled() && state->UpdateAnimation(now, *this) && !state->HasFlag(AnimationState::kDeleteMe))
            stopped.push_back(state);
        needsSample = needsSample || IsActive(*state);
        m_DirtyFlags |= state->GetDirtyMask();
        state->ClearDirtyMask();
        if (state->HasFlag(AnimationState::kDeleteMe))
        {
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            DestroyStateAt(i);
            continue;
        }
        ++i;
    }

    UpdateQueuedAnimations(needsSample);

    if (!stopped.empty())
    {
        for (AnimationState* state : stopped)
        {
            state->SwapWrappedAndStoppedTime();
            state->SetSavedWeight(state->GetWeight());
            state->SetWeight(kStoppedSampleWeight);
            state->SetFlag(AnimationState::kEnabled, true);
        }
        SampleInternal();
        for (AnimationState* state : stopped)
        {
            state->SwapWrappedAndStoppedTime();
            state->SetWeight(state->GetSavedWeight());
            state->SetFlag(AnimationState::kEnabled, false);
        }
    }
    else if (needsSample)
        SampleInternal();
}

// ---- sampling ----

void Animation::ClearBoundCurves()
{
    m_BoundCurves.clear();
    m_BoundTargets.clear();
    m_AnimatedTransforms.clear();
    m_ChangeMask = 0;
    m_ActiveCount = 0;
    for (AnimationState* state : m_States)
        state->SetCurves(nullptr, false);
    m_DirtyFlags |= kRebind;
}

void Animation::ValidateBoundCurves()
{
    // Found objects stay their IDs' objects until the object model removes one: only then are the
    // targets looked up again, each once.
    const uint32_t removals = GetObjectRemovalCount();
    if (removals == m_ValidatedRemovalCount)
        return;
    for (const std::pair<int, Object*>& target : m_BoundTargets)
    {
        if (InstanceIDToObjectNoLock(target.first) != target.second)
        {
            ClearBoundCurves();
            return;
        }
    }
    m_ValidatedRemovalCount = removals;
}

void Animation::BuildBoundCurves()
{
    m_BoundCurves.clear();
    m_BoundTargets.clear();
    m_AnimatedTransforms.clear();
    m_ChangeMask = 0;
    m_ActiveCount = 0;
    m_DirtyFlags &= ~uint32_t(kRebind);
    for (AnimationState* state : m_States)
        state->SetCurves(nullptr, false);
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject ? gameObject->GetTransformPtr() : nullptr;
    if (!root || !HasGenericBindingCache())
        return;

    // The identity of every curve of every state, with the table index it got. One table serves
    // every component (main thread only): a table per component would hold thousands of slots.
    std::unique_ptr<CurveIDLookup> own;
    CurveIDLookup* shared = GetAnimationCurveLookup();
    if (!shared)
        own.reset(new CurveIDLookup());
    CurveIDLookup& lookup = shared ? *shared : *own;
    lookup.Clear();
    std::vector<int> indices;
    CurveID id;
    auto add = [&](const std::string& path, int classID, const char* attribute, Object* script, uint32_t& hash) {
        id.path = path;
        id.classID = classID;
        id.attribute = attribute;
        id.script = script;
        if (hash < 2)
            hash = CurveID::ComputeHash(path, id.attribute);
        id.hash = hash;
        indices.push_back(lookup.Insert(id));
    };
    for (AnimationState* state : m_States)
    {
        AnimationClip* clip = state->GetClip();
        if (!clip)
            continue;
        for (QuaternionCurve& curve : clip->GetRotationCurves())
            add(curve.path, ClassID::Transform, "m_LocalRotation", nullptr, curve.hash);
        for (Vector3Curve& curve : clip->GetPositionCurves())
            add(curve.path, ClassID::Transform, "m_LocalPosition", nullptr, curve.hash);
        for (Vector3Curve& curve : clip->GetScaleCurves())
            add(curve.path, ClassID::Transform, "m_LocalScale", nullptr, curve.hash);
        for (FloatCurve& curve : clip->GetFloatCurves())
        {
            Object* script = curve.script.GetInstanceID() ? InstanceIDToObjectOrLoad(curve.script.GetInstanceID()) : nullptr;
            add(curve.path, curve.classID, curve.attribute.c_str(), script, curve.hash);
        }
    }

    m_ChangeMask = GetGenericBindingCache().BindCurves(lookup, *root, m_BoundCurves, m_AnimatedTransforms);
    // The new index of each table index once the identities without a target are dropped.
    std::vector<int> compacted(m_BoundCurves.size(), -1);
    int next = 0;
    bool anyUnbound = false;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        if (m_BoundCurves[i].GetKind() != BoundCurve::kUnbound)
            compacted[i] = next++;
        else
            anyUnbound = true;
    }
    if (anyUnbound)
    {
        std::vector<CurveID> unbound;
        lookup.ForEach([&](CurveIDLookup::Entry& entry) {
            if (entry.index >= 0 && size_t(entry.index) < m_BoundCurves.size() &&
                m_BoundCurves[size_t(entry.index)].GetKind() == BoundCurve::kUnbound)
                unbound.push_back(entry.key);
        });
        for (const CurveID& key : unbound)
            lookup.Erase(key);
        CompactBoundCurves(lookup, m_BoundCurves);
    }
    for (const BoundCurve& curve : m_BoundCurves)
        m_BoundTargets.push_back(std::make_pair(curve.targetInstanceID, curve.targetObject));
    std::sort(m_BoundTargets.begin(), m_BoundTargets.end());
    m_BoundTargets.erase(std::unique(m_BoundTargets.begin(), m_BoundTargets.end()), m_BoundTargets.end());
    m_ValidatedRemovalCount = GetObjectRemovalCount();

    // Each state's table: the curve feeding each bound curve, for curves with two keys or more.
    size_t at = 0;
    for (AnimationState* state : m_States)
    {
        AnimationState::Curves* table = new AnimationState::Curves(m_BoundCurves.size(), nullptr);
        state->SetCurves(table, true);
        AnimationClip* clip = state->GetClip();
        if (!clip)
            continue;
        auto assign = [&](AnimationCurve* curve, int keyCount) {
            const int before = indices[at++];
            const int index = before >= 0 && size_t(before) < compacted.size() ? compacted[size_t(before)] : -1;
            if (index < 0 || keyCount < 2)
                return;
            const BoundCurve& bound = m_BoundCurves[size_t(index)];
            if (!IsTransformKind(bound.GetKind()) || state->ShouldMixTransform(*static_cast<Transform*>(bound.targetObject)))
                (*table)[size_t(index)] = curve;
        };
        for (QuaternionCurve& curve : clip->GetRotationCurves())
            assign(AsSlot(curve.curve), curve.curve.GetKeyCount());
        for (Vector3Curve& curve : clip->GetPositionCurves())
            assign(AsSlot(curve.curve), curve.curve.GetKeyCount());
        for (Vector3Curve& curve : clip->GetScaleCurves())
            assign(AsSlot(curve.curve), curve.curve.GetKeyCount());
        for (FloatCurve& curve : clip->GetFloatCurves())
            assign(&curve.curve, curve.curve.GetKeyCount());
    }
}

bool Animation::BuildActiveStateMasks()
{
    int count = 0;
    bool changed = false;
    for (AnimationState* state : m_States)
    {
        if (!IsBlended(*state))
            continue;
        // A 33rd active state: the masks cannot describe the set.
        if (count == kMaxActiveStates)
            return false;
        changed = changed || m_ActiveStates[count] != state;
        m_ActiveStates[count++] = state;
    }
    if (!changed && count == m_ActiveCount)
        return true;
    m_ActiveCount = count;
    ++s_MaskRebuilds;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        uint32_t mask = 0;
        for (int k = 0; k < count; ++k)
            if (SlotCurve(*m_ActiveStates[k], j))
                mask |= 1u << k;
        m_BoundCurves[j].reserved = mask;
    }
    return true;
}

void Animation::CalculateMaskedWeights(AnimationState* const* states, int count, float* weights, uint32_t mask) const
{
    ++s_WeightComputations;
    LayerWeights(states, count, weights, [mask](int k) { return (mask & (1u << k)) != 0; });
}

void Animation::CalculateCurveWeights(AnimationState* const* states, int count, int boundCurve, float* weights) const
{
    LayerWeights(states, count, weights, [&](int k) {
        return IsBlended(*states[k]) && SlotCurve(*states[k], size_t(boundCurve)) != nullptr;
    });
}

void Animation::BlendActiveStates()
{
    float weights[kMaxActiveStates];
    // Each active state's table and wrapped time, read once for all bound curves (a state in a
    // mask has a table: its bit is set only for a filled slot).
    AnimationCurve* const* tables[kMaxActiveStates];
    float times[kMaxActiveStates];
    for (int k = 0; k < m_ActiveCount; ++k)
    {
        const AnimationState::Curves* curves = m_ActiveStates[k]->GetCurves();
        tables[k] = curves && curves->size() >= m_BoundCurves.size() ? curves->data() : nullptr;
        times[k] = m_ActiveStates[k]->GetWrappedTime();
    }
    uint32_t previousMask = 0;
    AfterLoadRuns afterLoad;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        const BoundCurve& bound = m_BoundCurves[j];
        const uint32_t mask = bound.reserved;
        if (mask == 0)
            continue;
        if (mask != previousMask)
        {
            CalculateMaskedWeights(m_ActiveStates, m_ActiveCount, weights, mask);
            previousMask = mask;
        }
        const uint32_t kind = bound.GetKind();
        if (kind == BoundCurve::kLocalPosition || kind == BoundCurve::kLocalScale)
        {
            Vector3f sum(0, 0, 0);
            for (uint32_t bits = mask; bits; bits &= bits - 1)
            {
                const int k = __builtin_ctz(bits);
                sum += AsVector(tables[k][j]).EvaluateClamp(times[k]) * weights[k];
            }
            WriteVector(bound, sum);
        }
        else if (kind == BoundCurve::kLocalRotation)
        {
            Quaternionf sum(0, 0, 0, 0);
            for (uint32_t bits = mask; bits; bits &= bits - 1)
            {
                const int k = __builtin_ctz(bits);
                AccumulateRotation(sum, AsRotation(tables[k][j]).EvaluateClamp(times[k]), weights[k]);
            }
            *static_cast<Quaternionf*>(bound.target) = NormalizedOrIdentity(sum);
        }
        else
        {
            float sum = 0.0f;
            for (uint32_t bits = mask; bits; bits &= bits - 1)
            {
                const int k = __builtin_ctz(bits);
                sum += tables[k][j]->EvaluateClamp(times[k]) * weights[k];
            }
            BoundCurve::SetFloatValue(bound, sum);
            afterLoad.Wrote(bound);
        }
    }
    afterLoad.Finish();
}

void Animation::BlendAllStates()
{
    const int count = int(m_States.size());
    WeightBuffer buffer(m_States.size());
    float* weights = buffer.data();
    AnimationState* const* states = m_States.data();
    AfterLoadRuns afterLoad;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        const BoundCurve& bound = m_BoundCurves[j];
        CalculateCurveWeights(states, count, int(j), weights);
        const uint32_t kind = bound.GetKind();
        bool contributed = false;
        Vector3f vector(0, 0, 0);
        Quaternionf rotation(0, 0, 0, 0);
        float value = 0.0f;
        for (int k = 0; k < count; ++k)
        {
            AnimationCurve* curve = SlotCurve(*states[k], j);
            if (!curve || !(weights[k] > kActiveWeight))
                continue;
            contributed = true;
            const float t = states[k]->GetWrappedTime();
            if (kind == BoundCurve::kLocalPosition || kind == BoundCurve::kLocalScale)
                vector += AsVector(curve).EvaluateClamp(t) * weights[k];
            else if (kind == BoundCurve::kLocalRotation)
                AccumulateRotation(rotation, AsRotation(curve).EvaluateClamp(t), weights[k]);
            else
                value += curve->EvaluateClamp(t) * weights[k];
        }
        if (!contributed)
            continue;
        if (kind == BoundCurve::kLocalPosition || kind == BoundCurve::kLocalScale)
            WriteVector(bound, vector);
        else if (kind == BoundCurve::kLocalRotation)
            *static_cast<Quaternionf*>(bound.target) = NormalizedOrIdentity(rotation);
        else
        {
            BoundCurve::SetFloatValue(bound, value);
            afterLoad.Wrote(bound);
        }
    }
    afterLoad.Finish();
}

void Animation::BlendAdditiveStates()
{
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_States)
        if (state->GetBlendMode() == AnimationState::kAdditive && IsActive(*state))
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        const BoundCurve& bound = m_BoundCurves[j];
        const uint32_t kind = bound.GetKind();
        if (!IsTransformKind(kind))
            continue;
        bool contributed = false;
        if (kind == BoundCurve::kLocalRotation)
        {
            Quaternionf value = *static_cast<Quaternionf*>(bound.target);
            for (AnimationState* state : additive)
            {
                AnimationCurve* slot = SlotCurve(*state, j);
                if (!slot)
                    continue;
                contributed = true;
                AnimationCurveQuat& curve = AsRotation(slot);
                const float w = std::min(1.0f, std::max(0.0f, state->GetWeight()));
                const Quaternionf sample = curve.EvaluateClamp(state->GetWrappedTime());
                Quaternionf delta = Conjugate(curve.GetKey(0).value) * sample;
                if (delta.w < 0.0f)
                    delta = delta * -1.0f;
                const Quaternionf scaled = NormalizedOrIdentity(
                    Quaternionf(w * delta.x, w * delta.y, w * delta.z, w * (delta.w - 1.0f) + 1.0f));
                value = value * scaled;
            }
            if (contributed)
                *static_cast<Quaternionf*>(bound.target) = NormalizedOrIdentity(value);
        }
        else
        {
            Vector3f value = *static_cast<Vector3f*>(bound.target);
            for (AnimationState* state : additive)
            {
                AnimationCurve* slot = SlotCurve(*state, j);
                if (!slot)
                    continue;
                contributed = true;
                AnimationCurveVec3& curve = AsVector(slot);
                const float w = std::min(1.0f, std::max(0.0f, state->GetWeight()));
                value += (curve.EvaluateClamp(state->GetWrappedTime()) - curve.GetKey(0).value) * w;
            }
            if (contributed)
                WriteVector(bound, value);
        }
    }
}

void Animation::NotifyTransformsChanged()
{
    const int mask = m_ChangeMask | (m_AnimatePhysics ? 0x10 : 0);
    for (Transform* transform : m_AnimatedTransforms)
        transform->SendTransformChanged(mask);
}

void Animation::SampleInternal()
{
    ValidateBoundCurves();
    if (m_DirtyFlags & kRebind)
        BuildBoundCurves();
    if (m_DirtyFlags & kResort)
        SortStates();
    if (m_BoundCurves.empty())
        return;
    if (!BuildActiveStateMasks())
        BlendAllStates();
    else if (m_ActiveCount > 0)
        BlendActiveStates();
    BlendAdditiveStates();
    NotifyTransformsChanged();
}

// ---- class hooks ----

void Animation::InitializeClass()
{
    CreateAnimationModuleState();
}

void Animation::CleanupClass()
{
    DestroyAnimationModuleState();
}
