#pragma once

// Poses a game object's hierarchy from a clip at one time, without an Animation component. An
// Animator on the game object samples animator clips itself (Animator::SampleClip); otherwise the
// time is wrapped into the clip's range by the wrap mode, then every transform curve and float
// curve with at least two keys is bound against the game object's transform, evaluated (clamped)
// and written. Main thread.

class AnimationClip;
class GameObject;

void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int wrapMode);
