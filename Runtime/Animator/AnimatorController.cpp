#include "Runtime/Animator/AnimatorController.h"

#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/BlobReadMeasure.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Serialize/CopyBlob.h"

#include <algorithm>
#include <string>

// ------------------------------------------------------------------------------------ validation

namespace
{
const uint32_t kNoClip = ~0u;

bool Below(uint32_t index, uint32_t count)
{
    return index < count;
}

template<class T>
const T* At(const OffsetPtr<OffsetPtr<T>>& array, uint32_t i)
{
    return array.Get()[i].Get();
}

// Children after their node and inside the tree, a threshold (1D) or position set (2D) per child,
// leaves naming a clip of the list.
const char* FindBadBlendTreeIndex(const Kinemor::BlendTreeConstant& tree, size_t clipCount)
{
    for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
    {
        const Kinemor::BlendTreeNodeConstant* node = At(tree.m_NodeArray, n);
        if (!node)
            return "m_NodeArray";
        const uint32_t children = node->m_ChildCount;
        for (uint32_t c = 0; c < children; ++c)
        {
            const uint32_t child = node->m_ChildIndices.Get()[c];
            if (child <= n || child >= tree.m_NodeCount)
                return "m_NodeArray.m_ChildIndices";
        }
        if (node->m_ClipID != kNoClip && node->m_ClipID >= clipCount)
            return "m_NodeArray.m_ClipID";
        if (!children)
            continue;
        if (node->m_BlendType == Kinemor::kBlend1d)
        {
            const Kinemor::Blend1dDataConstant* data = node->m_Blend1dData.Get();
            if (!data || data->m_ChildThresholdCount < children)
                return "m_NodeArray.m_Blend1dData.m_ChildThresholdArray";
            continue;
        }
        const Kinemor::Blend2dDataConstant* data = node->m_Blend2dData.Get();
        const uint64_t pairs = uint64_t(children) * children;
        const bool freeform = node->m_BlendType != Kinemor::kBlendSimpleDirectional;
        if (!data || data->m_ChildPositionCount < children || data->m_ChildMagnitudeCount < children ||
            (freeform && (data->m_ChildPairVectorCount < pairs || data->m_ChildPairAvgMagInvCount < pairs ||
                          data->m_ChildNeighborListCount < children)))
            return "m_NodeArray.m_Blend2dData";
        for (uint32_t l = 0; l < data->m_ChildNeighborListCount; ++l)
        {
            const Kinemor::MotionNeighborList& list = data->m_ChildNeighborListArray.Get()[l];
            for (uint32_t k = 0; k < list.m_NeighborCount; ++k)
                if (list.m_NeighborArray.Get()[k] >= children)
                    return "m_NodeArray.m_Blend2dData.m_ChildNeighborListArray";
        }
    }
    return nullptr;
}

const char* FindBadTransitionIndex(const Kinemor::TransitionConstant* transition, uint32_t stateCount)
{
    if (!transition)
        return "";
    for (uint32_t c = 0; c < transition->m_ConditionConstantCount; ++c)
        if (!At(transition->m_ConditionConstantArray, c))
            return "m_ConditionConstantArray";
    return Below(transition->m_DestinationState, stateCount) ? nullptr : "m_DestinationState";
}

// The state machine's field as a dotted name in a buffer that lives until the next call.
const char* Field(std::string& buffer, const char* head, const char* tail)
{
    buffer = head;
    if (tail && *tail)
        buffer += std::string(".") + tail;
    return buffer.c_str();
}

const char* FindBadStateMachineIndex(const Kinemor::StateMachineConstant& machine, size_t clipCount)
{
    static thread_local std::string buffer;
    const uint32_t states = machine.m_StateConstantCount;
    if (!Below(machine.m_DefaultState, states))
        return "m_DefaultState";
    for (uint32_t t = 0; t < machine.m_AnyStateTransitionConstantCount; ++t)
        if (const char* bad = FindBadTransitionIndex(At(machine.m_AnyStateTransitionConstantArray, t), states))
            return Field(buffer, "m_AnyStateTransitionConstantArray", bad);
    for (uint32_t s = 0; s < states; ++s)
    {
        const Kinemor::StateConstant* state = At(machine.m_StateConstantArray, s);
        if (!state)
            return "m_StateConstantArray";
        for (uint32_t t = 0; t < state->m_TransitionConstantCount; ++t)
            if (const char* bad = FindBadTransitionIndex(At(state->m_TransitionConstantArray, t), states))
                return Field(buffer, "m_StateConstantArray.m_TransitionConstantArray", bad);
        // One blend-tree index and one leaf info per motion set of the machine.
        if (state->m_BlendTreeCount < machine.m_MotionSetCount)
            return "m_StateConstantArray.m_BlendTreeConstantIndexArray";
        for (uint32_t m = 0; m < state->m_BlendTreeCount; ++m)
        {
            const int32_t tree = state->m_BlendTreeConstantIndexArray.Get()[m];
            if (tree != -1 && (tree < 0 || uint32_t(tree) >= state->m_BlendTreeConstantCount))
                return "m_StateConstantArray.m_BlendTreeConstantIndexArray";
            const Kinemor::LeafInfoConstant& leaf = state->m_LeafInfoArray.Get()[m];
            for (uint32_t l = 0; l < leaf.m_IDCount; ++l)
                if (leaf.m_IDArray.Get()[l] >= clipCount)
                    return "m_StateConstantArray.m_LeafInfoArray.m_IDArray";
        }
        for (uint32_t b = 0; b < state->m_BlendTreeConstantCount; ++b)
        {
            const Kinemor::BlendTreeConstant* tree = At(state->m_BlendTreeConstantArray, b);
            if (!tree)
                return "m_StateConstantArray.m_BlendTreeConstantArray";
            if (const char* bad = FindBadBlendTreeIndex(*tree, clipCount))
                return Field(buffer, "m_StateConstantArray.m_BlendTreeConstantArray", bad);
        }
    }
    return nullptr;
}

uint32_t ValueCountOfKind(const Kinemor::ValueArray& values, int kind)
{
    switch (kind)
    {
        case Kinemor::kBoolKind: return values.m_BoolCount;
        case Kinemor::kIntKind: return values.m_IntCount;
        case Kinemor::kFloatKind: return values.m_FloatCount;
        case Kinemor::kPositionKind: return values.m_PositionCount;
        case Kinemor::kQuaternionKind: return values.m_QuaternionCount;
        case Kinemor::kScaleKind: return values.m_ScaleCount;
        default: return 0;
    }
}
} // namespace

const char* FindBadControllerIndex(const ControllerConstant& constant, size_t clipCount)
{
    static thread_local std::string buffer;
    for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m)
    {
        const Kinemor::StateMachineConstant* machine = At(constant.m_StateMachineArray, m);
        if (!machine)
            return "m_StateMachineArray";
        if (const char* bad = FindBadStateMachineIndex(*machine, clipCount))
            return Field(buffer, "m_StateMachineArray", bad);
    }
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant* layer = At(constant.m_LayerArray, l);
        if (!layer)
            return "m_LayerArray";
        if (layer->m_StateMachineIndex == kNoStateMachine)
            continue;
        if (!Below(layer->m_StateMachineIndex, constant.m_StateMachineCount))
            return "m_LayerArray.m_StateMachineIndex";
        const Kinemor::StateMachineConstant* machine = At(constant.m_StateMachineArray, layer->m_StateMachineIndex);
        if (!Below(layer->m_StateMachineMotionSetIndex, machine->m_MotionSetCount))
            return "m_LayerArray.m_StateMachineMotionSetIndex";
    }
    const Kinemor::ValueArrayConstant* values = constant.m_Values.Get();
    const Kinemor::ValueArray* defaults = constant.m_DefaultValues.Get();
    for (uint32_t v = 0; values && v < values->m_Count; ++v)
    {
        const Kinemor::ValueConstant& value = values->m_ValueArray.Get()[v];
        const int kind = Kinemor::GetValueKind(value.m_Type);
        if (kind != Kinemor::kNoKind && (!defaults || value.m_Index >= ValueCountOfKind(*defaults, kind)))
            return "m_Values.m_ValueArray.m_Index";
    }
    return nullptr;
}

// ------------------------------------------------------------------------------------- controllers

RuntimeAnimatorController::RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_ObjectUsers(*this, kMemDynamicArray), m_ClipDependencies(*this, kMemDynamicArray)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    NotifyObjectUsers(Messages::OnDidModifyAnimatorController);
    m_ClipDependencies.Clear();
    m_ObjectUsers.Clear();
}

void RuntimeAnimatorController::NotifyObjectUsers(const MessageIdentifier& message)
{
    m_ObjectUsers.SendMessage(message);
}

void RuntimeAnimatorController::UpdateClipDependencies()
{
    const AnimationClipVector clips = GetDependencyClips();
    m_ClipDependencies.Clear();
    m_ClipDependencies.Reserve(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
        if (AnimationClip* clip = reference.Get())
            clip->AddObjectUser(m_ClipDependencies);
}

namespace
{
void ControllerHearsMotionChange(Object* receiver, int, MessageData&)
{
    static_cast<AnimatorController*>(receiver)->OnClipModified();
}
} // namespace

AnimatorController::AnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Allocator(4096), m_BindingAllocator(kMemAnimation)
{
}

AnimatorController::~AnimatorController()
{
    NotifyObjectUsers(Messages::OnDidModifyAnimatorController);
    m_TOS.clear();
    DropConstant();
    AnimationClipVector().swap(m_AnimationClips);
}

void AnimatorController::InitializeClass()
{
    RegisterMessageHandler(ClassID::AnimatorController, Messages::OnDidModifyMotion, &ControllerHearsMotionChange,
                           kMessageParamNone);
}

void AnimatorController::DropConstant()
{
    DestroyAnimationSetBindings();
    m_Controller = nullptr;
    m_Allocator.Reset();
}

void AnimatorController::DestroyAnimationSetBindings() const
{
    AnimationSetBindings::Destroy(m_AnimationSetBindings, m_BindingAllocator);
    m_AnimationSetBindings = nullptr;
}

void AnimatorController::OnClipModified()
{
    DestroyAnimationSetBindings();
    NotifyObjectUsers(Messages::OnDidModifyAnimatorController);
}

AnimationSetBindings* AnimatorController::GetAnimationSetBindings() const
{
    if (!m_AnimationSetBindings && m_Controller)
        m_AnimationSetBindings = AnimationSetBindings::Create(m_Controller, m_AnimationClips, m_BindingAllocator);
    return m_AnimationSetBindings;
}

void AnimatorController::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    if (m_AnimationSetBindings || !m_Controller)
        return;
    UpdateClipDependencies();
    GetAnimationSetBindings();
}

void AnimatorController::SetAsset(const ControllerConstant& constant, const TOSMap& paths,
                                  const AnimationClipVector& clips)
{
    DropConstant();
    size_t bytes = 0;
    m_Controller = CopyBlob(constant, m_Allocator, bytes);
    if (m_Controller)
        m_ControllerSize = std::max(uint32_t(bytes), MeasureBlobRead(*m_Controller, "m_Controller"));
    m_TOS = paths;
    m_AnimationClips = clips;
    NotifyObjectUsers(Messages::OnDidModifyAnimatorController);
}

std::string AnimatorController::StringFromID(uint32_t hash) const
{
    const TOSMap::const_iterator found = m_TOS.find(hash);
    return found != m_TOS.end() ? found->second : std::string();
}


template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        return;
    }
    else
    {
        transfer.Transfer(m_ControllerSize, "m_ControllerSize");
        if constexpr (TransferFunction::kIsTypeTree)
        {
            ControllerConstant description;
            transfer.Transfer(description, "m_Controller");
        }
        else
        {
            if (!m_Controller)
            {
                if (ShouldReserveBlob(transfer, m_ControllerSize))
                    m_Allocator.Reserve(m_ControllerSize);
                m_Controller = Kinemor::memory::New<ControllerConstant>(m_Allocator);
            }
            Kinemor::memory::Allocator* previous = transfer.GetAllocator();
            transfer.SetAllocator(&m_Allocator);
            if (m_Controller)
                transfer.Transfer(*m_Controller, "m_Controller");
            else if constexpr (TransferFunction::kIsReading)
                transfer.FailRead(std::string("Animator Controller '") + GetName() + "': no memory for its constant");
            else
            {
                ControllerConstant standIn;
                transfer.Transfer(standIn, "m_Controller");
            }
            transfer.SetAllocator(previous);
        }
        transfer.Transfer(m_TOS, "m_TOS");
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
        {
            if (transfer.IsCorrupted())
                DropConstant();
            else if (const char* bad =
                         m_Controller ? FindBadControllerIndex(*m_Controller, m_AnimationClips.size()) : nullptr)
            {
                VOREL_ERROR_OBJECT(std::string("Animator Controller '") + GetName() +
                                       "' is not loaded: its m_Controller." + bad +
                                       " holds an index outside its range.",
                                   GetInstanceID());
                DropConstant();
            }
        }
    }
}

VOREL_IMPLEMENT_ABSTRACT_CLASS(RuntimeAnimatorController, nullptr, nullptr, nullptr)
VOREL_IMPLEMENT_OBJECT_SERIALIZE(AnimatorController)
VOREL_IMPLEMENT_CLASS(AnimatorController, &AnimatorController::InitializeClass, nullptr, nullptr)
