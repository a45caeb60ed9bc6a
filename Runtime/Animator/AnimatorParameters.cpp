// The animator's parameters, layers and state queries over its live controller records.

#include "Runtime/Animator/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <cmath>
#include <limits>

using namespace Kinemor;

namespace
{
ValueArray* ParameterValues(const AnimatorEvaluationState& state)
{
    return state.m_ControllerMemory ? state.m_ControllerMemory->m_Values.Get() : nullptr;
}

const LayerConstant& Layer(const ControllerConstant& controller, int layer)
{
    return *controller.m_LayerArray.Get()[layer].Get();
}
} // namespace

// ----------------------------------------------------------------------------------- parameters

// Inlined into each caller of this file: parameter access is a per-call path.
[[gnu::always_inline]] inline int Animator::FindParameter(int32_t hash, uint32_t& type, uint32_t& index) const
{
    // The first record of the hash, in table order (a plain loop here: parameter access is per call).
    const ControllerConstant* controller = m_EvaluationState.m_ControllerConstant;
    const ValueArrayConstant* table = controller ? controller->m_Values.Get() : nullptr;
    if (!table)
        return -1;
    const ValueConstant* records = table->m_ValueArray.Get();
    for (uint32_t r = 0; r < table->m_Count; ++r)
        if (records[r].m_ID == uint32_t(hash))
        {
            type = records[r].m_Type;
            index = records[r].m_Index;
            return int(r);
        }
    return -1;
}

int Animator::IsParameterControlledByCurve(int32_t hash) const
{
    if (!IsInitialized())
        return kAnimatorNotInitialized;
    uint32_t type = 0, index = 0;
    const int parameter = FindParameter(hash, type, index);
    if (parameter < 0)
        return kParameterDoesNotExist;
    const AnimatorBindings::ControllerBindings* bindings = m_EvaluationState.m_ControllerBindings;
    const AnimationSet* set =
        bindings && bindings->m_EvaluationConstant ? bindings->m_EvaluationConstant->m_AnimationSet : nullptr;
    if (set && set->m_ParameterRemap && uint32_t(parameter) < set->m_ParameterCount &&
        set->m_ParameterRemap[parameter] != -1)
        return kParameterIsControlledByCurve;
    return kParameterOK;
}

// kind: 1 float, 3 integer, 4 bool (bool and trigger parameters both take it). One search of the
// table serves the existence, curve and kind checks.
[[gnu::always_inline]] inline int Animator::SetParameterValue(int32_t hash, int kind, const void* value)
{
    if (IsInPlaybackMode())
        return kAnimatorInPlaybackMode;
    if (!IsInitialized())
        return kAnimatorNotInitialized;
    uint32_t type = 0, index = 0;
    const int parameter = FindParameter(hash, type, index);
    if (parameter < 0)
        return kParameterDoesNotExist;
    if (m_ParameterRemap && uint32_t(parameter) < m_ParameterRemapCount && m_ParameterRemap[parameter] != -1)
        return kParameterIsControlledByCurve;
    ValueArray* values = m_ParameterValues;
    const bool matches = kind == kBoolType ? (type == kBoolType || type == kTriggerType) : type == uint32_t(kind);
    if (!matches || !values)
        return kParameterTypeMismatch;
    switch (kind)
    {
        case kFloatType:
            if (index >= values->m_FloatCount)
                return kParameterTypeMismatch;
            values->m_FloatValues.Get()[index] = *static_cast<const float*>(value);
            break;
        case kInt32Type:
            if (index >= values->m_IntCount)
                return kParameterTypeMismatch;
            values->m_IntValues.Get()[index] = *static_cast<const int32_t*>(value);
            break;
        default:
            if (index >= values->m_BoolCount)
                return kParameterTypeMismatch;
            values->m_BoolValues.Get()[index] = *static_cast<const bool*>(value);
            break;
    }
    return kParameterOK;
}

int Animator::SetFloat(int32_t hash, float value) { return SetParameterValue(hash, kFloatType, &value); }
int Animator::SetInteger(int32_t hash, int32_t value) { return SetParameterValue(hash, kInt32Type, &value); }
int Animator::SetBool(int32_t hash, bool value) { return SetParameterValue(hash, kBoolType, &value); }
int Animator::SetTrigger(int32_t hash) { return SetBool(hash, true); }
int Animator::ResetTrigger(int32_t hash) { return SetBool(hash, false); }

// kind as for SetParameterValue; the getters answer 0 / false besides the failure code.
int Animator::GetParameterValue(int32_t hash, int kind, void* value) const
{
    if (!IsInitialized())
        return kAnimatorNotInitialized;
    uint32_t type = 0, index = 0;
    if (FindParameter(hash, type, index) < 0)
        return kParameterDoesNotExist;
    const ValueArray* values = ParameterValues(m_EvaluationState);
    const bool matches = kind == kBoolType ? (type == kBoolType || type == kTriggerType) : type == uint32_t(kind);
    if (!matches || !values)
        return kParameterTypeMismatch;
    switch (kind)
    {
        case kFloatType:
            if (index >= values->m_FloatCount)
                return kParameterTypeMismatch;
            *static_cast<float*>(value) = values->m_FloatValues.Get()[index];
            break;
        case kInt32Type:
            if (index >= values->m_IntCount)
                return kParameterTypeMismatch;
            *static_cast<int32_t*>(value) = values->m_IntValues.Get()[index];
            break;
        default:
            if (index >= values->m_BoolCount)
                return kParameterTypeMismatch;
            *static_cast<bool*>(value) = values->m_BoolValues.Get()[index];
            break;
    }
    return kParameterOK;
}

int Animator::GetFloat(int32_t hash, float& value) const
{
    value = 0.0f;
    return GetParameterValue(hash, kFloatType, &value);
}

int Animator::GetInteger(int32_t hash, int32_t& value) const
{
    value = 0;
    return GetParameterValue(hash, kInt32Type, &value);
}

int Animator::GetBool(int32_t hash, bool& value) const
{
    value = false;
    return GetParameterValue(hash, kBoolType, &value);
}

int Animator::SetFloatDamp(int32_t hash, float target, float dampTime, float deltaTime)
{
    float result = target;
    if (dampTime > 0.0f)
    {
        float current = 0.0f;
        GetFloat(hash, current);
        const float step = std::fabs(deltaTime);
        result = current + step * (target - current) / (dampTime + step);
    }
    return SetFloat(hash, result);
}

std::string Animator::ParameterErrorText(int code, const std::string& name)
{
    switch (code)
    {
        case kParameterTypeMismatch: return "Parameter type '" + name + "' does not match.";
        case kParameterDoesNotExist: return "Parameter '" + name + "' does not exist.";
        case kParameterIsControlledByCurve: return "Parameter '" + name + "' is controlled by a curve.";
        default: return std::string();
    }
}

void Animator::ReportParameterError(int code, const std::string& name)
{
    const std::string text = ParameterErrorText(code, name);
    if (text.empty() || !m_LogWarnings)
        return;
    if (!m_ReportedParameters.insert(name).second)
        return;
    VOREL_WARNING_OBJECT(text, GetInstanceID());
}

void Animator::ReportParameterErrorByHash(int code, int32_t hash)
{
    ReportParameterError(code, FormatString("Hash %d", hash));
}

// --------------------------------------------------------------------------------------- layers

bool Animator::ValidateLayerIndex(int layer) const
{
    if (!IsInitialized())
        return false;
    if (layer < 0 || layer >= GetLayerCount())
    {
        VOREL_ERROR_OBJECT("Invalid Layer Index", GetInstanceID());
        return false;
    }
    return true;
}

int Animator::GetLayerCount() const
{
    const ControllerConstant* controller = m_EvaluationState.m_ControllerConstant;
    return IsInitialized() && controller ? int(controller->m_LayerCount) : 0;
}

std::string Animator::GetLayerName(int layer) const
{
    if (!ValidateLayerIndex(layer))
        return std::string();
    const RuntimeAnimatorController* controller = m_Controller.Get();
    return controller ? controller->StringFromID(Layer(*m_EvaluationState.m_ControllerConstant, layer).m_Binding)
                      : std::string();
}

float Animator::GetLayerWeight(int layer) const
{
    if (!ValidateLayerIndex(layer))
        return layer == 0 ? 1.0f : 0.0f;
    return m_EvaluationState.m_ControllerMemory->m_LayerWeights.Get()[layer];
}

void Animator::SetLayerWeight(int layer, float weight)
{
    if (ValidateLayerIndex(layer))
        m_EvaluationState.m_ControllerMemory->m_LayerWeights.Get()[layer] = weight;
}

// The layer's state machine and its memory; null for a layer that plays none.
const StateMachineConstant* Animator::LayerStateMachine(int layer, StateMachineMemory** memory) const
{
    const ControllerConstant& controller = *m_EvaluationState.m_ControllerConstant;
    const uint32_t index = Layer(controller, layer).m_StateMachineIndex;
    ControllerMemory& controllerMemory = *m_EvaluationState.m_ControllerMemory;
    if (index == kNoStateMachine || index >= controller.m_StateMachineCount ||
        index >= controllerMemory.m_StateMachineCount)
        return nullptr;
    if (memory)
        *memory = controllerMemory.m_StateMachineMemory.Get()[index].Get();
    return controller.m_StateMachineArray.Get()[index].Get();
}

bool Animator::GetAnimatorStateInfo(int layer, bool current, AnimatorStateInfo& info) const
{
    info = AnimatorStateInfo();
    if (!ValidateLayerIndex(layer))
        return false;
    StateMachineMemory* memory = nullptr;
    const StateMachineConstant* machine = LayerStateMachine(layer, &memory);
    if (!machine || !memory)
        return false;
    if (!current && !memory->m_InTransition)
        return false;
    const uint32_t index = current ? memory->m_CurrentStateIndex : memory->m_NextStateIndex;
    if (index >= memory->m_StateMemoryCount || index >= machine->m_StateConstantCount)
        return false;
    const StateConstant& state = *machine->m_StateConstantArray.Get()[index].Get();
    const StateMemory& stateMemory = *memory->m_StateMemoryArray.Get()[index].Get();
    info.nameHash = int32_t(state.m_NameID);
    info.pathHash = int32_t(state.m_PathID);
    info.normalizedTime = stateMemory.m_PreviousTime;
    info.length = stateMemory.m_Duration;
    info.tagHash = int32_t(state.m_TagID);
    info.loop = state.m_Loop ? 1 : 0;
    return true;
}

bool Animator::GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const
{
    info = AnimatorTransitionInfo();
    if (!ValidateLayerIndex(layer))
        return false;
    StateMachineMemory* memory = nullptr;
    const StateMachineConstant* machine = LayerStateMachine(layer, &memory);
    if (!machine || !memory || !memory->m_InTransition)
        return false;
    const StateConstant* state = memory->m_CurrentStateIndex < machine->m_StateConstantCount
                                     ? machine->m_StateConstantArray.Get()[memory->m_CurrentStateIndex].Get()
                                     : nullptr;
    if (const TransitionConstant* transition = GetTransitionConstant(machine, state, memory->m_TransitionId))
    {
        info.nameHash = int32_t(transition->m_ID);
        info.userNameHash = int32_t(transition->m_UserID);
    }
    info.normalizedTime = memory->m_TransitionTime;
    return true;
}

bool Animator::IsInTransition(int layer) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    StateMachineMemory* memory = nullptr;
    return LayerStateMachine(layer, &memory) && memory && memory->m_InTransition;
}

int Animator::CountClipsBeforeLayer(int layer) const
{
    const ControllerConstant& controller = *m_EvaluationState.m_ControllerConstant;
    int count = 0;
    for (int l = 0; l < layer; ++l)
    {
        const LayerConstant& constant = Layer(controller, l);
        if (constant.m_StateMachineIndex == kNoStateMachine || constant.m_StateMachineIndex >= controller.m_StateMachineCount)
            continue;
        const StateMachineConstant& machine = *controller.m_StateMachineArray.Get()[constant.m_StateMachineIndex].Get();
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray.Get()[s].Get();
            if (constant.m_StateMachineMotionSetIndex < state.m_BlendTreeCount && !state.m_LeafInfoArray.IsNull())
                count += int(state.m_LeafInfoArray.Get()[constant.m_StateMachineMotionSetIndex].m_IDCount);
        }
    }
    return count;
}

bool Animator::GetAnimationClipState(int layer, bool current, std::vector<AnimationClipWeight>& clips) const
{
    clips.clear();
    if (!ValidateLayerIndex(layer))
        return false;
    StateMachineMemory* memory = nullptr;
    const StateMachineConstant* machine = LayerStateMachine(layer, &memory);
    const ControllerScratch* scratch = m_EvaluationState.m_Scratch->m_ControllerScratch;
    const ControllerConstant& controller = *m_EvaluationState.m_ControllerConstant;
    const LayerConstant& constant = Layer(controller, layer);
    if (!machine || !memory || !scratch || constant.m_StateMachineIndex >= scratch->m_StateMachineCount)
        return false;
    const StateMachineOutput& output = *scratch->m_StateMachineOutputs[constant.m_StateMachineIndex];
    const uint32_t motionSet = constant.m_StateMachineMotionSetIndex;
    if (!current && !memory->m_InTransition)
        return true;
    // A transition that completed in this update (a zero-length one completes as it fires) leaves
    // the state that is now current in the next output, at blend factor 1: report that one, as the
    // layer pass samples it, rather than the left state at weight 0.
    const bool completed = !memory->m_InTransition && output.m_BlendFactor >= 1.0f;
    const bool left = current && !completed;
    const float factor = left ? 1.0f - output.m_BlendFactor : output.m_BlendFactor;
    const StateOutput& state = left ? output.m_Left : output.m_Right;
    if (motionSet >= output.m_MotionSetCount || !state.m_MotionSetOutputArray)
        return true;
    const MotionSetOutput& leaves = state.m_MotionSetOutputArray[motionSet];
    const int offset = CountClipsBeforeLayer(layer);
    const RuntimeAnimatorController* owner = m_Controller.Get();
    const RuntimeAnimatorController::AnimationClipVector list =
        owner ? owner->GetAnimationClips() : RuntimeAnimatorController::AnimationClipVector();
    clips.resize(leaves.m_Count);
    for (uint32_t k = 0; k < leaves.m_Count; ++k)
    {
        const int position = leaves.m_ClipIndexArray[k] + offset;
        if (position >= 0 && size_t(position) < list.size())
            clips[k].clip = list[size_t(position)];
        clips[k].weight = factor * leaves.m_WeightArray[k];
    }
    return true;
}

int Animator::FindStateInLayers(int32_t stateHash) const
{
    const ControllerConstant& controller = *m_EvaluationState.m_ControllerConstant;
    for (int l = 0; l < int(controller.m_LayerCount); ++l)
    {
        if (Layer(controller, l).m_StateMachineMotionSetIndex != 0)
            continue;
        const StateMachineConstant* machine = LayerStateMachine(l, nullptr);
        if (machine && FindStateIndex(machine, uint32_t(stateHash)) != -1)
            return l;
    }
    return -1;
}

void Animator::GotoState(int layer, int32_t stateHash, float normalizedTime, float transitionDuration,
                         float transitionTime)
{
    if (!IsInitialized())
        return;
    if (layer == -1)
    {
        if (stateHash == 0)
            layer = 0;
        else
        {
            layer = FindStateInLayers(stateHash);
            if (layer == -1)
                VOREL_ERROR_OBJECT("Animator.GotoState: State could not be found", GetInstanceID());
        }
    }
    if (!ValidateLayerIndex(layer))
        return;
    const ControllerConstant& controller = *m_EvaluationState.m_ControllerConstant;
    const LayerConstant& constant = Layer(controller, layer);
    if (constant.m_StateMachineIndex == kNoStateMachine)
        return;
    if (constant.m_StateMachineIndex >= controller.m_StateMachineCount)
    {
        VOREL_ERROR_OBJECT("Animator.GotoState: Cannot find statemachine", GetInstanceID());
        return;
    }
    if (constant.m_StateMachineMotionSetIndex != 0)
    {
        VOREL_ERROR_OBJECT("Calling Animator.GotoState on Synchronize layer", GetInstanceID());
        return;
    }
    if (normalizedTime == -std::numeric_limits<float>::infinity())
    {
        AnimatorStateInfo info;
        GetAnimatorStateInfo(layer, true, info);
        if (stateHash == info.pathHash || stateHash == info.nameHash)
            return;
        normalizedTime = 0.0f;
    }
    StateMachineMemory* memory = nullptr;
    LayerStateMachine(layer, &memory);
    if (!memory || !m_EvaluationState.m_Input->m_GotoStateInfos)
        return;
    memory->m_ActiveGotoState = true;
    GotoStateInfo& request = m_EvaluationState.m_Input->m_GotoStateInfos[layer];
    request.m_StateID = uint32_t(stateHash);
    request.m_NormalizedTime = normalizedTime;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
}
