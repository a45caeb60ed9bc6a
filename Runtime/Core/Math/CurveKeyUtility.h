// Key edits that keep a float curve's slopes smooth: inserting a key with smoothed neighbours,
// recalculating one key's slopes, and moving a key without landing on another's time. Shared by
// the curve's script calls and the animation editors of clips.
#pragma once

#include "Runtime/Core/Math/AnimationCurve.h"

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

