using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Plays an animator controller on its game object's hierarchy through an avatar: parameters by
    // name or hash, layers, state and transition queries, playing and cross-fading states, root
    // motion, IK goals, look-at, body pose, target matching, playback and recording, culling and
    // update modes. Calls on a destroyed animator raise NullReferenceException.
    public sealed class Animator : Behaviour
    {
        public Animator() { }

        public extern bool isOptimizable
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool isHuman
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool hasRootMotion
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float humanScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The root motion of the last evaluation.
        public extern Vector3 deltaPosition
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern Quaternion deltaRotation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Where the avatar's root is (world space), read and moved by scripts.
        public Vector3 rootPosition
        {
            get { Vector3 value; INTERNAL_get_rootPosition(out value); return value; }
            set { INTERNAL_set_rootPosition(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_rootPosition(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_rootPosition(ref Vector3 value);

        public Quaternion rootRotation
        {
            get { Quaternion value; INTERNAL_get_rootRotation(out value); return value; }
            set { INTERNAL_set_rootRotation(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_rootRotation(out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_rootRotation(ref Quaternion value);

        public extern bool applyRootMotion
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Stepped with physics: update mode 1; false for the other modes.
        public bool animatePhysics
        {
            get { return updateMode == AnimatorUpdateMode.AnimatePhysics; }
            set { updateMode = value ? AnimatorUpdateMode.AnimatePhysics : AnimatorUpdateMode.Normal; }
        }

        public extern AnimatorUpdateMode updateMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool hasTransformHierarchy
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float gravityWeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The body (centre of mass) of a human's evaluated pose; zero and the identity otherwise.
        public Vector3 bodyPosition
        {
            get { Vector3 value; INTERNAL_get_bodyPosition(out value); return value; }
            set { INTERNAL_set_bodyPosition(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_bodyPosition(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_bodyPosition(ref Vector3 value);

        public Quaternion bodyRotation
        {
            get { Quaternion value; INTERNAL_get_bodyRotation(out value); return value; }
            set { INTERNAL_set_bodyRotation(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_bodyRotation(out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_bodyRotation(ref Quaternion value);

        // The IK goals of a human's evaluated pose (world space), set from OnAnimatorIK; a goal
        // outside the four logs "Invalid Goal Index".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Vector3 GetIKPosition(AvatarIKGoal goal);

        public void SetIKPosition(AvatarIKGoal goal, Vector3 goalPosition) { INTERNAL_CALL_SetIKPosition(this, goal, ref goalPosition); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetIKPosition(Animator self, AvatarIKGoal goal, ref Vector3 goalPosition);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Quaternion GetIKRotation(AvatarIKGoal goal);

        public void SetIKRotation(AvatarIKGoal goal, Quaternion goalRotation) { INTERNAL_CALL_SetIKRotation(this, goal, ref goalRotation); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetIKRotation(Animator self, AvatarIKGoal goal, ref Quaternion goalRotation);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetIKPositionWeight(AvatarIKGoal goal);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetIKPositionWeight(AvatarIKGoal goal, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetIKRotationWeight(AvatarIKGoal goal);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetIKRotationWeight(AvatarIKGoal goal, float value);

        // Where the head looks, and how much of the body, head and eyes turn (each scaled by weight;
        // clampWeight limits the motion).
        public void SetLookAtPosition(Vector3 lookAtPosition) { INTERNAL_CALL_SetLookAtPosition(this, ref lookAtPosition); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetLookAtPosition(Animator self, ref Vector3 lookAtPosition);

        public void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight)
        {
            SetLookAtWeight(weight, bodyWeight, headWeight, eyesWeight, 0.5f);
        }

        public void SetLookAtWeight(float weight, float bodyWeight, float headWeight) { SetLookAtWeight(weight, bodyWeight, headWeight, 0.0f, 0.5f); }

        public void SetLookAtWeight(float weight, float bodyWeight) { SetLookAtWeight(weight, bodyWeight, 1.0f, 0.0f, 0.5f); }

        public void SetLookAtWeight(float weight) { SetLookAtWeight(weight, 0.0f, 1.0f, 0.0f, 0.5f); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight);

        public extern bool stabilizeFeet
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int layerCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string GetLayerName(int layerIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetLayerWeight(int layerIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetLayerWeight(int layerIndex, float weight);

        // The state of the layer now, and the state it is heading to (all zero outside a transition).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimatorStateInfo GetNextAnimatorStateInfo(int layerIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimatorTransitionInfo GetAnimatorTransitionInfo(int layerIndex);

        // The clips the layer plays with their weights; empty for an invalid layer or an animator
        // without a controller.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationInfo[] GetCurrentAnimationClipState(int layerIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationInfo[] GetNextAnimationClipState(int layerIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsInTransition(int layerIndex);

        public extern float feetPivotActive
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float pivotWeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern Vector3 pivotPosition
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Moves the target (root, body or a goal) of the current state of layer 0 onto the position
        // and rotation between the two normalised times, weighted by the mask.
        public void MatchTarget(Vector3 matchPosition, Quaternion matchRotation, AvatarTarget targetBodyPart,
                                MatchTargetWeightMask weightMask, float startNormalizedTime, float targetNormalizedTime)
        {
            INTERNAL_CALL_MatchTarget(this, ref matchPosition, ref matchRotation, targetBodyPart, ref weightMask,
                                      startNormalizedTime, targetNormalizedTime);
        }

        public void MatchTarget(Vector3 matchPosition, Quaternion matchRotation, AvatarTarget targetBodyPart,
                                MatchTargetWeightMask weightMask, float startNormalizedTime)
        {
            INTERNAL_CALL_MatchTarget(this, ref matchPosition, ref matchRotation, targetBodyPart, ref weightMask,
                                      startNormalizedTime, 1.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_MatchTarget(Animator self, ref Vector3 matchPosition, ref Quaternion matchRotation,
                                                             AvatarTarget targetBodyPart, ref MatchTargetWeightMask weightMask,
                                                             float startNormalizedTime, float targetNormalizedTime);

        // Ends the match: at the target when completed (at the next evaluation), where it is otherwise.
        public void InterruptMatchTarget() { InterruptMatchTarget(true); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void InterruptMatchTarget(bool completeMatch);

        public extern bool isMatchingTarget
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float speed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Plays or fades to a state: the time to start from as a fraction of its clip (negative
        // infinity: where it is), the layer -1 for the first that has the state; a cross-fade runs
        // over the given fraction of the new state's clip.
        public void ForceNormalizedTime(float normalizedTime) { Play(0, 0, normalizedTime); }

        public void CrossFade(string stateName, float transitionDuration, int layer, float normalizedTime)
        {
            CrossFade(StringToHash(stateName), transitionDuration, layer, normalizedTime);
        }

        public void CrossFade(string stateName, float transitionDuration, int layer)
        {
            CrossFade(StringToHash(stateName), transitionDuration, layer, float.NegativeInfinity);
        }

        public void CrossFade(string stateName, float transitionDuration)
        {
            CrossFade(StringToHash(stateName), transitionDuration, -1, float.NegativeInfinity);
        }

        public void CrossFade(int stateNameHash, float transitionDuration, int layer)
        {
            CrossFade(stateNameHash, transitionDuration, layer, float.NegativeInfinity);
        }

        public void CrossFade(int stateNameHash, float transitionDuration)
        {
            CrossFade(stateNameHash, transitionDuration, -1, float.NegativeInfinity);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CrossFade(int stateNameHash, float transitionDuration, int layer, float normalizedTime);

        public void Play(string stateName, int layer, float normalizedTime) { Play(StringToHash(stateName), layer, normalizedTime); }

        public void Play(string stateName, int layer) { Play(StringToHash(stateName), layer, float.NegativeInfinity); }

        public void Play(string stateName) { Play(StringToHash(stateName), -1, float.NegativeInfinity); }

        public void Play(int stateNameHash, int layer) { Play(stateNameHash, layer, float.NegativeInfinity); }

        public void Play(int stateNameHash) { Play(stateNameHash, -1, float.NegativeInfinity); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Play(int stateNameHash, int layer, float normalizedTime);

        // Sets the target (root, body or a goal) whose place targetPosition and targetRotation report
        // at the normalised time; refused while matching a target.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTarget(AvatarTarget targetIndex, float targetNormalizedTime);

        // Where target matching puts its target this frame.
        public extern Vector3 targetPosition
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern Quaternion targetRotation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Whether the transform is animated by this animator: always false (the question is answered
        // by IsBoneTransform).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsControlled(Transform transform);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsBoneTransform(Transform transform);

        public extern Transform avatarRoot
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The transform of a human bone of a human avatar; null otherwise.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform GetBoneTransform(HumanBodyBones humanBoneId);

        public extern AnimatorCullingMode cullingMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Playback replays the recorded frames (the state is not evaluated meanwhile); recording keeps
        // one frame per update, frameCount of them (all for 0). Starting one while the other runs does
        // nothing. playbackTime is -1 outside playback; setting it seeks during playback.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StartPlayback();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopPlayback();

        public extern float playbackTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StartRecording(int frameCount);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopRecording();

        // The times of the first and last recorded frames; the setters take the value and ignore it
        // (the recording keeps its own clock).
        public extern float recorderStartTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float recorderStopTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // What the animator plays; an object that is not a controller clears it.
        public extern RuntimeAnimatorController runtimeAnimatorController
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The hash that names states and parameters: the CRC-32 of the name's UTF-8 bytes; 0 for
        // null and "". Raw: a leaf that never calls back into scripts.
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int StringToHash(string name);

        public extern Avatar avatar
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public float GetFloat(string name) { return GetFloatString(name); }
        public float GetFloat(int id) { return GetFloatID(id); }
        public void SetFloat(string name, float value) { SetFloatString(name, value); }
        // The raw call stores the value when the parameter takes it; a failure goes through the
        // regular call, which reports it.
        public void SetFloat(int id, float value)
        {
            if (!SetFloatID_Fast(this, id, value))
                SetFloatID(id, value);
        }

        public bool GetBool(string name) { return GetBoolString(name); }
        public bool GetBool(int id) { return GetBoolID(id); }
        public void SetBool(string name, bool value) { SetBoolString(name, value); }
        public void SetBool(int id, bool value) { SetBoolID(id, value); }

        public int GetInteger(string name) { return GetIntegerString(name); }
        public int GetInteger(int id) { return GetIntegerID(id); }
        public void SetInteger(string name, int value) { SetIntegerString(name, value); }
        public void SetInteger(int id, int value) { SetIntegerID(id, value); }

        // Moves the float towards value by deltaTime / (dampTime + deltaTime) of the way (at once
        // when dampTime is 0).
        public void SetFloat(string name, float value, float dampTime, float deltaTime) { SetFloatStringDamp(name, value, dampTime, deltaTime); }
        public void SetFloat(int id, float value, float dampTime, float deltaTime) { SetFloatIDDamp(id, value, dampTime, deltaTime); }

        public void SetTrigger(string name) { SetTriggerString(name); }
        public void SetTrigger(int id) { SetTriggerID(id); }

        public void ResetTrigger(string name) { ResetTriggerString(name); }
        public void ResetTrigger(int id) { ResetTriggerID(id); }

        public bool IsParameterControlledByCurve(string name) { return IsParameterControlledByCurveString(name); }
        public bool IsParameterControlledByCurve(int id) { return IsParameterControlledByCurveID(id); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetFloatString(string name, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetFloatID(int id, float value);

        // Raw: false when the handle has no cached animator or the parameter refuses the value.
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool SetFloatID_Fast(Animator self, int id, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern float GetFloatString(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern float GetFloatID(int id);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetBoolString(string name, bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetBoolID(int id, bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool GetBoolString(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool GetBoolID(int id);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetIntegerString(string name, int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetIntegerID(int id, int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int GetIntegerString(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int GetIntegerID(int id);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetTriggerString(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetTriggerID(int id);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ResetTriggerString(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ResetTriggerID(int id);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool IsParameterControlledByCurveString(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool IsParameterControlledByCurveID(int id);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetFloatStringDamp(string name, float value, float dampTime, float deltaTime);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetFloatIDDamp(int id, float value, float dampTime, float deltaTime);

        public extern bool layersAffectMassCenter
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float leftFeetBottomHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float rightFeetBottomHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Evaluates the animator now by deltaTime (negative: backwards), also while it is disabled.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Update(float deltaTime);

        // Binds the hierarchy again (after bones were added, renamed or removed).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Rebind();

        public extern bool isInManagerList
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool logWarnings
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool fireEvents
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
