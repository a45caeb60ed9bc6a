// Key edits that keep a float curve's slopes smooth: inserting a key with smoothed neighbours,
// recalculating one key's slopes, and moving a key without landing on another's time. Shared by
// the curve's script calls and the animation editors of clips.
#pragma once

#include "Runtime/Core/Math/AnimationCurve.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The first key whose time is not below time (a NaN time gives the front: no comparison holds).
int KeyframeLowerBound(const std::vector<Keyframe>& keys, float time);

// Sets both slopes of key index from its neighbours (nothing with fewer than 2 keys): the end keys
// take the slope of their one segment; an inner key blends its outgoing and incoming slopes,
// (1 - weight) / 2 and (1 + weight) / 2, a segment of 0.00001 or shorter counting as flat.
void RecalculateSplineSlope(AnimationCurve& curve, int index, float weight);

// Adds (time, value) with zero slopes and smooths it and its two neighbours with weight 0. Answers
// the new index, or -1 (nothing added) when a key has exactly that time.
int AddKeySmoothTangents(AnimationCurve& curve, float time, float value);

// Replaces key index by key, kept in time order: a new time within 0.00001 of the keys around its
// place (or of the last key) falls back to the old time. Answers the key's new index (-1 when a key
// has exactly that time). The slopes are the given key's. Index must be in range.
int MoveCurveKey(AnimationCurve& curve, int index, const Keyframe& key);


// ---- Forms for every key type (float, Vector3f and quaternion curves)

// The index of the key nearest to time: the lower bound or the key before it, whichever is closer
// (the key before on a tie); the last index beyond all keys; -1 for a curve without keys.
int FindClosestKeyIndex(const AnimationCurve& curve, float time);
int FindClosestKeyIndex(const AnimationCurveVec3& curve, float time);
int FindClosestKeyIndex(const AnimationCurveQuat& curve, float time);

// The float rule per component (a component over a segment of 0.00001 or shorter counts as flat).
void RecalculateSplineSlope(AnimationCurveVec3& curve, int index, float weight);
void RecalculateSplineSlope(AnimationCurveQuat& curve, int index, float weight);

// As the float AddKeySmoothTangents: the key with zero slopes, it and its neighbours smoothed with
// weight 0; -1 (nothing added) when a key has exactly that time.
int AddKeySmoothTangents(AnimationCurveVec3& curve, float time, const Vector3f& value);
int AddKeySmoothTangents(AnimationCurveQuat& curve, float time, const Quaternionf& value);

// As RecalculateSplineSlope, for a curve closed into a loop: the neighbour before the first key is
// the second-to-last key and the one after the last key is the second key.
void RecalculateSplineSlopeLoop(AnimationCurve& curve, int index, float weight);
void RecalculateSplineSlopeLoop(AnimationCurveVec3& curve, int index, float weight);
void RecalculateSplineSlopeLoop(AnimationCurveQuat& curve, int index, float weight);

// Keeps consecutive rotation keys on one hemisphere: walking from the first key with the last key
// as reference, a key whose dot product with the reference is negative is negated. Then every key's
// slopes are recomputed with weight 0. Curves with fewer than 2 keys are left alone.
void EnsureQuaternionContinuity(AnimationCurveQuat& curve);

// Cuts [start, stop] (clamped to the source's keys) out of source into destination's keys, times
// relative to start. Ends between keys get the curve's value and slope there. False, destination
// untouched, for a source with fewer than 2 keys or a clamped span under 0.001.
bool ExtractCurveRange(const AnimationCurve& source, float start, float stop, AnimationCurve& destination);
bool ExtractCurveRange(const AnimationCurveVec3& source, float start, float stop, AnimationCurveVec3& destination);
bool ExtractCurveRange(const AnimationCurveQuat& source, float start, float stop, AnimationCurveQuat& destination);

// Closes an extracted curve of the given length into a loop: a key at length + 1 / sampleRate with
// the first key's value and out slope, then loop slopes on the first and last key (a rotation curve's
// new key is also made continuous with the one before). A sample rate that is not finite and above 0
// adds nothing, as does a curve without keys.
void AddLoopFrame(AnimationCurve& curve, float length, float sampleRate);
void AddLoopFrame(AnimationCurveVec3& curve, float length, float sampleRate);
void AddLoopFrame(AnimationCurveQuat& curve, float length, float sampleRate);

// Merges a float curve into component c of a vector (0-2) or rotation (0-3) curve: every float key
// time gets a vector key (made from its segment), then every vector key's component c takes the float
// curve's value and slope at its time. Component 0 also copies the float curve's wrap modes. A
// destination without keys first gets zero keys at the float key times.
void CombineFloatCurveIntoVector3Curve(const AnimationCurve& curve, int component, AnimationCurveVec3& destination);
void CombineFloatCurveIntoQuaternionCurve(const AnimationCurve& curve, int component, AnimationCurveQuat& destination);

// CRC-32 (IEEE, as zlib computes it) of name's bytes; records (hash, name) in table unless the hash
// is there already. Answers the hash (0 for "").
uint32_t HashNameAndRecord(std::map<uint32_t, std::string>& table, const char* name);
