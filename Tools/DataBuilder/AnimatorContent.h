#pragma once

// The animator's assets a description builds: avatars from a described hierarchy, controllers from
// their layers, state machines, states and parameters, and animator clips from the curves of a
// clip (AnimationContent.h).
//
//   object 30 Avatar
//     m_Name = "Figure"
//     skeleton = (21)                  the root Transform of a described hierarchy (avatars are
//                                      built after every component); its nodes are the root and
//                                      the transforms below it in pre-order, each named by its
//                                      path from the root ("" for the root, "Hips", "Hips/Spine"):
//                                      IDs the CRC-32 of the path,
//                                      name IDs that of the last path component, m_TOS the paths,
//                                      reference and scene poses the described local transforms
//     rootMotion = "Hips"              the root-motion node, by path, with its chain from the root
//
//   object 31 AnimatorController
//     m_Name = "Walker"
//     parameter "Speed" = (float, 0.5) float, int, bool or trigger, and the default (0 or false
//                                      when left out)
//     layer "Base Layer" = "Move"      a layer playing a state machine, in the order given
//     layer "Synced" synced = "Base Layer"
//                                      a layer playing an earlier layer's machine in a motion set
//                                      of its own (the states' motions for it are given per state)
//     layer "Upper" weight = 0.5       default weight (1 for the first layer, 0 for the others)
//     layer "Upper" blending = additive
//                                      override (0) or additive (1), or the code
//     layer "Upper" bodyMask = (65280, 0)
//                                      full (the default) or the two mask words
//     layer "Upper" skeletonMask = [("Hips/Spine", 1), ("Hips/Spine/Chest", 0.5)]
//     layer "Upper" ikPass = false     also timing = true (a synced layer's timing flag)
//     machine "Move" default = "Walk"  the default state (else the first one)
//     state "Move" "Idle" = (3)        a state with its motion: a clip (reference), null, or a 1D
//     state "Move" "Walk" = ("Speed", [(0, (3)), (1, (4))])
//                                      blend tree over a float parameter, (threshold, clip) per
//                                      child in ascending thresholds
//     state "Move" "Walk" "Synced" = (5)
//                                      the state's motion in the synced layer's motion set
//     state "Move" "Walk" speed = 1.5  also cycleOffset, tag = "Ground", loop, mirror, ikOnFeet
//     transition "Move" "Idle" = ("Walk", 0.25, 0.1, [(greater, "Speed", 0.1)])
//     transition "Move" any = ("Idle", 0.1, 0, [(if, "Stop")], interruptible, toSelf)
//                                      destination, duration, offset, conditions (if, ifNot,
//                                      greater, less, equals, notEqual with a parameter and, but
//                                      for if and ifNot, a threshold; exitTime with its time);
//                                      interruptible clears m_Atomic, toSelf allows the source
//
//   object 32 AnimationClip
//     m_AnimationType = 2              an animator clip: its curves (AnimationContent.h) become
//                                      the muscle clip
//
// Controllers: states are numbered in the order given per machine, hashes are CRC-32 of the
// names, of the state paths "<machine>.<state>", of the tags and of the transition names
// "<machine>.<source> -> <machine>.<destination>" ("AnyState -> ..."), all in m_TOS. Each leaf's
// clip ID counts the clips of its motion set over the states; the clip list holds one entry per
// leaf, layer by layer, state by state. Animator clips: one generic binding per curve (transforms
// class 4, attributes 1 position, 2 rotation, 3 scale; other curves the CRC-32 of their attribute,
// class 95 curves on a human value name with custom type 8 and their m_IndexArray slot); curves
// whose keys hold one value go to the constant block, the others are sampled at the sample rate
// from the first to the last key into the dense block; start and stop times, the motion start and
// stop transforms and the value deltas come from the curves. The muscle-clip fields (flags such as
// m_MuscleClip.m_LoopTime) are plain assignments after that. Stored sizes are the measured read of
// each blob. The lines go in before the object's other assignments; a refused line stops the build
// with the line and the reason. Tools only; main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Object;
struct DataFieldAssignment;

// Whether the assignment at the path of an object of the class is one of the lines above.
bool IsAnimatorContentAssignment(const std::string& className, const std::string& path);

// Applies the lines among the assignments to the avatar, controller or clip (after the clip's own
// curve lines), resolving references through resolveReference (file, path ID, field type,
// instance ID out, reason out). False with the line of the refused assignment and the reason: a
// malformed line, a name that is declared twice or not at all, a parameter of the wrong type, a
// threshold out of order, a root-motion path that names no node, a hierarchy root that is not a
// Transform, a reference that does not resolve, an animator clip with object-reference curves.
bool ApplyAnimatorContent(
    Object& object, const std::vector<DataFieldAssignment>& assignments,
    const std::function<bool(const std::string& file, int32_t pathID, const std::string& type, int32_t& instanceID,
                             std::string& error)>& resolveReference,
    int& errorLine, std::string& error);
