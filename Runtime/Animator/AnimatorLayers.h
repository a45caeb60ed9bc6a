#pragma once

// The layer pass of one animator's evaluation: after the controller pass has chosen, per state
// machine, the states that play and their leaf clips, every layer samples its clips into value
// arrays (and root-motion records for an avatar with motion), blends them by weight (with the
// frozen result of an interrupted transition), and lays the result over the layers below by its
// weight, value mask and blending mode. Values no layer wrote take their defaults; parameters that
// curves drive are copied back into the animator's parameters. Runs on a worker thread over one
// animator's records; every buffer it uses was sized when the records were created, so nothing is
// allocated.
//
// For a human avatar every clip is also evaluated as a human pose with its human root motion; the
// layer blends the poses, lays them over the output's two poses ("all" and the body layers), and
// the pass measures the feet speeds, moves the feet pivot and predicts the avatar transform after
// this frame's motion.

#include "Runtime/Animator/AnimatorBindings.h"
#include "Runtime/Animator/AnimatorRuntime.h"

#include <cstdint>

// Which state result of a layer's state machine EvaluateLayerClips reads.
enum class LayerStateResult
{
    kCurrent,
    kNext
};

// The whole pass: output's dynamic values and motion, the controller scratch's evaluated clips and
// the curve-driven parameters in the controller memory's values. Without a controller, a set or a
// controller memory holding state machines, the output values are left as they are.
void EvaluateAvatarLayers(const AnimatorBindings::EvaluationConstant& constant, const AnimatorInput& input,
                          AnimatorOutput& output, AnimatorMemory& memory, AnimatorScratch& scratch,
                          AnimationSetState& setState);

// One layer into layerResult (values, and motion with motion) and the controller scratch's layer
// mask; returns the number of candidates blended. directOutput (layer 0 only, else null) lets the
// layer's values be made in the output itself (a lone clip sampled there; for an override layer
// several clips blended there): wroteDirectly then says so, and the output holds the layer's values
// under the layer mask. humanInto, when given, receives the layer's human pose instead of
// layerResult (layer 0 of a full body mask blends straight into the output's body pose).
uint32_t EvaluateLayer(const AnimatorBindings::EvaluationConstant& constant, const AnimatorInput& input,
                       uint32_t layerIndex, BlendingState& layerResult, AnimatorMemory& memory,
                       AnimatorScratch& scratch, AnimatorOutput* directOutput, AnimationSetState& setState,
                       bool& wroteDirectly, Kinemor::HumanPose* humanInto = nullptr);

// Appends the leaf clips of one state result of the layer's state machine as candidates from
// count on (count is advanced; candidates past the blend inputs' capacity are not taken), each
// with the leaf's weight times stateWeight in weights, and records one evaluated clip each.
void EvaluateLayerClips(const AnimatorBindings::EvaluationConstant& constant, const AnimatorInput& input,
                        uint32_t layerIndex, bool additive, LayerStateResult which, uint32_t& count,
                        AnimatorScratch& scratch, AnimatorOutput* directOutput, AnimationSetState& setState,
                        float* weights, float stateWeight);

// The candidates' values into result under layerMask. Returns true when the single full-weight
// candidate already stands in directOutput (nothing copied). With a direct output, candidate 0's
// values are the output's. snapshotValues and snapshotMask (both or neither) receive the result.
bool BlendLayerValues(const Kinemor::ValueArray& defaults, const Kinemor::ValueArrayMask& layerMask,
                      const LayerBlendInputs& candidates, uint32_t count, Kinemor::ValueArray& result,
                      Kinemor::ValueArray* snapshotValues, Kinemor::ValueArrayMask* snapshotMask,
                      Kinemor::ValueArray* directOutput, bool additive);

// The candidates' motion into result (a copy of a single full-weight one, else their blend);
// snapshot, when given, receives the result.
void BlendLayerMotion(const LayerBlendInputs& candidates, uint32_t count, Kinemor::RootMotionRecord& result,
                      Kinemor::RootMotionRecord* snapshot, bool rootMotionNode, bool human,
                      const Kinemor::HumanPoseMask& bodyMask);

// A layer's motion over the output: layer 0 copies it whole; another layer does nothing at a
// weight of 0 or less, else lays it over additively or as an override.
void ApplyLayerMotion(const Kinemor::RootMotionRecord& layer, uint32_t layerIndex, float weight, bool additive,
                      Kinemor::RootMotionRecord& out, bool layerRootMotion, bool human,
                      const Kinemor::HumanPoseMask& bodyMask);

// The candidates' human poses into result (a copy of a single full-weight one, else their blend);
// snapshot, when given, receives the result.
void BlendLayerHumanPose(const LayerBlendInputs& candidates, uint32_t count, Kinemor::HumanPose& result,
                         Kinemor::HumanPose* snapshot);

// A layer's human pose over the output's poses: layer 0 copies it under the body mask into both;
// another layer does nothing at a weight of 0 or less, else lays it over "all" (and over "body" when
// the mask has the root bit) additively or as an override, the finger bits kept only for hands the
// human has.
void ApplyLayerHumanPose(const Kinemor::Human& human, const Kinemor::HumanPose& layer,
                         const Kinemor::HumanPoseMask& bodyMask, uint32_t layerIndex, float weight, bool additive,
                         Kinemor::HumanPose& all, Kinemor::HumanPose& body);

// The fastest foot motion of the candidates this frame: each foot's goal carried by the candidate's
// motion, measured from where that foot stood before, per second; speeds (left linear, left
// angular, right linear, right angular) only grow. Without turning the angular speeds are left as
// they are: only the feet stabiliser reads them, and their three arctangents a foot are most of the
// cost.
void AccumulateFeetSpeeds(const LayerBlendInputs& candidates, uint32_t count, float deltaTime,
                          Kinemor::float4& speeds, bool turning = true);

// The end of a human's pass: the motion corrected by the pivot's move since the previous frame, the
// new pivot between the feet (weighted towards the stiller foot) and the predicted avatar transform.
void UpdatePivotAndPredictAvatar(const Kinemor::Human& human, const AnimatorInput& input, AnimatorOutput& output,
                                 AnimatorMemory& memory, AnimatorScratch& scratch);

// For each parameter whose remap entry names a dynamic value of the same type, the parameter takes
// that value.
void CopyCurveDrivenParameters(const Kinemor::ValueArrayConstant& dynamicConstant,
                               const Kinemor::ValueArray& dynamicValues,
                               const Kinemor::ValueArrayConstant& parameterConstant, Kinemor::ValueArray& parameters,
                               const int32_t* parameterRemap, uint32_t parameterCount);
