using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The Animator component from scripts over the built test rig (Data/Animator/animator.assets:
    // Root / Hips / Spine / Arm playing the "Walker" controller through a generic avatar; see its
    // description for the states and parameters).
    [TestFixture]
    public class AnimatorComponentScriptTests
    {
        private const int kRoot = 20, kIdle = 2, kWalk = 3, kWave = 4, kSneak = 7, kHop = 8, kController = 6;
        private readonly List<VorelEngine.Object> m_Made = new List<VorelEngine.Object>();
        private GameObject m_Rig;
        private Animator m_Animator;

        private static string AssetPath
        {
            get { return System.IO.Path.Combine(Environment.GetEnvironmentVariable("VOREL_SCRIPTING_TEST_DATA"), "Animator/animator.assets"); }
        }

        private static VorelEngine.Object Asset(int localID) { return AnimationCalls.LoadAnimatorAsset(AssetPath, localID); }

        [SetUp]
        public void Make()
        {
            LifecycleCalls.StartLogCapture();
            m_Rig = (GameObject)VorelEngine.Object.Instantiate(Asset(kRoot));
            m_Made.Add(m_Rig);
            m_Animator = m_Rig.GetComponent<Animator>();
            Assert.IsNotNull(m_Animator);
            m_Animator.Update(0.0f);
        }

        [TearDown]
        public void Destroy()
        {
            foreach (VorelEngine.Object o in m_Made)
                if (o != null)
                    VorelEngine.Object.DestroyImmediate(o);
            m_Made.Clear();
        }

        private int Logged(string text) { return LifecycleCalls.CapturedLogCount(text, -1); }

        [Test]
        public void TheBuiltAnimatorIsReachable()
        {
            Assert.AreSame(Asset(kController), m_Animator.runtimeAnimatorController);
            Assert.IsNotNull(m_Animator.avatar);
            Assert.IsTrue(m_Animator.avatar.isValid);
            Assert.IsFalse(m_Animator.avatar.isHuman);
            Assert.IsFalse(m_Animator.isHuman);
            Assert.IsTrue(m_Animator.hasRootMotion);
            Assert.IsTrue(m_Animator.hasTransformHierarchy);
            Assert.AreEqual(2, m_Animator.layerCount);
            Assert.AreEqual("Base Layer", m_Animator.GetLayerName(0));
            Assert.AreEqual("Extra", m_Animator.GetLayerName(1));
            Assert.AreEqual(1.0f, m_Animator.GetLayerWeight(1));
            m_Animator.SetLayerWeight(1, 0.25f);
            Assert.AreEqual(0.25f, m_Animator.GetLayerWeight(1));
            Assert.AreSame(m_Rig.transform, m_Animator.avatarRoot);
            Assert.IsFalse(m_Animator.IsBoneTransform(m_Rig.transform.Find("Hips/Spine")), "a generic avatar binds no bones");
            Assert.IsFalse(m_Animator.IsBoneTransform(null));
            Assert.IsFalse(m_Animator.IsControlled(m_Rig.transform));
            Assert.IsNull(m_Animator.GetBoneTransform(HumanBodyBones.Hips), "a generic avatar has no human bones");
        }

        [Test]
        public void ParametersByNameAndHash()
        {
            Assert.AreEqual(0.0f, m_Animator.GetFloat("Speed"));
            Assert.IsTrue(m_Animator.GetBool("Grounded"));
            Assert.AreEqual(3, m_Animator.GetInteger("Count"));
            m_Animator.SetFloat("Speed", 0.25f);
            Assert.AreEqual(0.25f, m_Animator.GetFloat(Animator.StringToHash("Speed")));
            m_Animator.SetBool(Animator.StringToHash("Grounded"), false);
            Assert.IsFalse(m_Animator.GetBool("Grounded"));
            m_Animator.SetInteger("Count", -7);
            Assert.AreEqual(-7, m_Animator.GetInteger(Animator.StringToHash("Count")));
            Assert.AreEqual(0, Logged("Parameter"));
        }

        [TestCase("Speed", 1, 0.1f, 0.1f, 0.5f)]
        [TestCase("Speed", 1, 0.0f, 0.1f, 1.0f)]
        [TestCase("Speed", -2, 0.3f, -0.1f, -0.5f)]
        public void DampedFloat(string name, float value, float damp, float delta, float expected)
        {
            m_Animator.SetFloat(name, value, damp, delta);
            Assert.AreEqual(expected, m_Animator.GetFloat(name), 1e-6f);
            m_Animator.SetFloat("Speed", 0.0f);
            m_Animator.SetFloat(Animator.StringToHash(name), value, damp, delta);
            Assert.AreEqual(expected, m_Animator.GetFloat(name), 1e-6f);
        }

        [Test]
        public void ParameterFailuresWarnOncePerNameAndReadAsZero()
        {
            m_Animator.SetInteger("Speed", 1);
            m_Animator.SetInteger("Speed", 2);
            Assert.AreEqual(0.0f, m_Animator.GetFloat("Speed"), "unchanged");
            Assert.AreEqual(1, Logged("Parameter type 'Speed' does not match."));
            m_Animator.SetFloat("Missing", 1);
            Assert.AreEqual(1, Logged("Parameter 'Missing' does not exist."));
            Assert.AreEqual(0.0f, m_Animator.GetFloat("Missing"));
            Assert.IsFalse(m_Animator.GetBool("Missing"));
            Assert.AreEqual(0, m_Animator.GetInteger("Speed"), "a type mismatch reads 0");
            int hash = Animator.StringToHash("Nothing");
            m_Animator.SetTrigger(hash);
            Assert.AreEqual(1, Logged("Parameter 'Hash " + hash + "' does not exist."));

            Assert.IsTrue(m_Animator.IsParameterControlledByCurve("Height"));
            Assert.IsTrue(m_Animator.IsParameterControlledByCurve(Animator.StringToHash("Height")));
            Assert.IsFalse(m_Animator.IsParameterControlledByCurve("Speed"));
            m_Animator.SetFloat("Height", 1);
            Assert.AreEqual(1, Logged("Parameter 'Height' is controlled by a curve."));
            Assert.AreEqual(0, Logged("Hash " + Animator.StringToHash("Height")), "the curve query itself is not reported");

            m_Animator.logWarnings = false;
            m_Animator.SetFloat("Quiet", 1);
            Assert.AreEqual(0, Logged("'Quiet'"));
        }

        [Test]
        public void StateTransitionAndClipQueries()
        {
            AnimatorStateInfo idle = m_Animator.GetCurrentAnimatorStateInfo(0);
            Assert.IsTrue(idle.IsName("Idle"));
            Assert.IsTrue(idle.IsName("Move.Idle"));
            Assert.AreEqual(Animator.StringToHash("Move.Idle"), idle.nameHash);
            Assert.AreEqual(1.0f, idle.length, 1e-5f);
            Assert.IsFalse(m_Animator.IsInTransition(0));
            AnimatorStateInfo none = m_Animator.GetNextAnimatorStateInfo(0);
            Assert.AreEqual(default(AnimatorStateInfo), none, "all zero outside a transition");
            Assert.AreEqual(default(AnimatorTransitionInfo), m_Animator.GetAnimatorTransitionInfo(0));
            AnimationInfo[] clips = m_Animator.GetCurrentAnimationClipState(0);
            Assert.AreEqual(1, clips.Length);
            Assert.AreSame(Asset(kIdle), clips[0].clip);
            Assert.AreEqual(1.0f, clips[0].weight, 1e-5f);
            Assert.AreSame(Asset(kWave), m_Animator.GetCurrentAnimationClipState(1)[0].clip);

            m_Animator.SetFloat("Speed", 1.0f);
            m_Animator.Update(0.1f);
            Assert.IsTrue(m_Animator.IsInTransition(0));
            AnimatorTransitionInfo transition = m_Animator.GetAnimatorTransitionInfo(0);
            Assert.IsTrue(transition.IsName("Move.Idle -> Move.Walk"));
            Assert.Greater(transition.normalizedTime, 0.0f);
            Assert.Less(transition.normalizedTime, 1.0f);
            AnimatorStateInfo walk = m_Animator.GetNextAnimatorStateInfo(0);
            Assert.IsTrue(walk.IsName("Walk"));
            Assert.IsTrue(walk.IsTag("Ground"));
            Assert.IsTrue(walk.loop);
            Assert.AreSame(Asset(kWalk), m_Animator.GetNextAnimationClipState(0)[0].clip);

            m_Animator.Update(0.5f);
            Assert.IsFalse(m_Animator.IsInTransition(0));
            Assert.IsTrue(m_Animator.GetCurrentAnimatorStateInfo(0).IsName("Walk"));
        }

        [TestCase(5)]
        [TestCase(-1)]
        [TestCase(int.MinValue)]
        public void InvalidLayersAnswerEmptyRecords(int layer)
        {
            Assert.AreEqual(0, m_Animator.GetCurrentAnimationClipState(layer).Length);
            Assert.AreEqual(0, m_Animator.GetNextAnimationClipState(layer).Length);
            Assert.AreEqual(default(AnimatorStateInfo), m_Animator.GetCurrentAnimatorStateInfo(layer));
            Assert.AreEqual(default(AnimatorTransitionInfo), m_Animator.GetAnimatorTransitionInfo(layer));
            Assert.IsFalse(m_Animator.IsInTransition(layer));
            Assert.Greater(Logged("Invalid Layer Index"), 0);
        }

        [Test]
        public void AnAnimatorWithoutAControllerAnswersEmpty()
        {
            m_Animator.runtimeAnimatorController = null;
            Assert.IsNull(m_Animator.runtimeAnimatorController);
            Assert.AreEqual(0, m_Animator.GetCurrentAnimationClipState(0).Length);
            Assert.AreEqual(0, m_Animator.layerCount);
            Assert.AreEqual(0.0f, m_Animator.GetFloat("Speed"));
        }

        [Test]
        public void TheTriggerFiresItsTransition()
        {
            m_Animator.SetTrigger("Jump");
            m_Animator.Update(0.1f);
            AnimatorStateInfo current = m_Animator.GetCurrentAnimatorStateInfo(0);
            AnimatorStateInfo next = m_Animator.GetNextAnimatorStateInfo(0);
            Assert.IsTrue(current.IsName("Hop") || next.IsName("Hop"));

            m_Animator.Play("Idle");
            m_Animator.Update(0.0f);
            m_Animator.SetTrigger("Jump");
            m_Animator.ResetTrigger(Animator.StringToHash("Jump"));
            m_Animator.Update(0.1f);
            Assert.IsTrue(m_Animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
            Assert.IsFalse(m_Animator.IsInTransition(0));
        }

        [Test]
        public void PlayAndCrossFade()
        {
            m_Animator.Play("Walk", 0, 0.5f);
            m_Animator.Update(0.0f);
            AnimatorStateInfo walk = m_Animator.GetCurrentAnimatorStateInfo(0);
            Assert.IsTrue(walk.IsName("Walk"));
            Assert.AreEqual(0.5f, walk.normalizedTime, 1e-4f);
            // The update of the jump already reports the new state's clips, at full weight.
            AnimationInfo[] clips = m_Animator.GetCurrentAnimationClipState(0);
            Assert.AreEqual(1, clips.Length);
            Assert.AreSame(Asset(kWalk), clips[0].clip);
            Assert.AreEqual(1.0f, clips[0].weight, 1e-5f);

            m_Animator.ForceNormalizedTime(0.25f);
            m_Animator.Update(0.0f);
            Assert.AreEqual(0.25f, m_Animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 1e-4f);

            m_Animator.CrossFade("Idle", 0.25f);
            m_Animator.Update(0.05f);
            Assert.IsTrue(m_Animator.IsInTransition(0));
            Assert.IsTrue(m_Animator.GetNextAnimatorStateInfo(0).IsName("Idle"));

            m_Animator.Play(Animator.StringToHash("Walk"));
            m_Animator.Update(0.0f);
            Assert.IsTrue(m_Animator.GetCurrentAnimatorStateInfo(0).IsName("Walk"));
        }

        [Test]
        public void BadStateNamesAndLayersDoNotCrash()
        {
            m_Animator.Play(new string('x', 10000));
            m_Animator.CrossFade("Walk", 0.1f, int.MinValue);
            m_Animator.Play("Walk", 1000);
            m_Animator.Update(0.1f);
            Assert.IsTrue(m_Animator.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
            Assert.Greater(LifecycleCalls.CapturedLogCount("", -1), 0);
        }

        [Test]
        public void UpdateOfADisabledAnimatorStepsBothWays()
        {
            m_Animator.enabled = false;
            m_Animator.Update(0.1f);
            Assert.AreEqual(0.1f, m_Animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 1e-5f);
            m_Animator.Update(0.3f);
            Assert.AreEqual(0.4f, m_Animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 1e-5f);
            m_Animator.Update(-0.1f);
            Assert.AreEqual(0.3f, m_Animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 1e-5f);
        }

        [Test]
        public void ModesAndSwitches()
        {
            m_Animator.animatePhysics = true;
            Assert.AreEqual(AnimatorUpdateMode.AnimatePhysics, m_Animator.updateMode);
            Assert.IsTrue(m_Animator.animatePhysics);
            m_Animator.updateMode = AnimatorUpdateMode.UnscaledTime;
            Assert.IsFalse(m_Animator.animatePhysics);
            m_Animator.animatePhysics = false;
            Assert.AreEqual(AnimatorUpdateMode.Normal, m_Animator.updateMode);
            m_Animator.cullingMode = AnimatorCullingMode.BasedOnRenderers;
            Assert.AreEqual(AnimatorCullingMode.BasedOnRenderers, m_Animator.cullingMode);
            m_Animator.speed = 2.0f;
            Assert.AreEqual(2.0f, m_Animator.speed);
            m_Animator.applyRootMotion = true;
            Assert.IsTrue(m_Animator.applyRootMotion);
            m_Animator.fireEvents = false;
            Assert.IsFalse(m_Animator.fireEvents);
            m_Animator.logWarnings = false;
            Assert.IsFalse(m_Animator.logWarnings);
        }

        [Test]
        public void SpeedScalesTheUpdate()
        {
            m_Animator.speed = 2.0f;
            m_Animator.Update(0.1f);
            Assert.AreEqual(0.2f, m_Animator.GetCurrentAnimatorStateInfo(0).normalizedTime, 1e-5f);
        }

        [Test]
        public void ObjectsOfTheWrongClassAreTakenAsNull()
        {
            m_Animator.runtimeAnimatorController = new RuntimeAnimatorController();
            Assert.IsNull(m_Animator.runtimeAnimatorController);
            Assert.AreEqual(0, m_Animator.layerCount);
            m_Animator.avatar = new Avatar();
            Assert.IsNull(m_Animator.avatar);
        }

        [Test]
        public void ADestroyedAnimatorRaises()
        {
            Animator animator = m_Animator;
            VorelEngine.Object.DestroyImmediate(animator);
            Assert.Throws<NullReferenceException>(() => animator.SetFloat("Speed", 1));
            Assert.Throws<NullReferenceException>(() => animator.GetFloat(1));
            Assert.Throws<NullReferenceException>(() => animator.Play("Walk"));
            Assert.Throws<NullReferenceException>(() => animator.GetCurrentAnimatorStateInfo(0));
            Assert.Throws<NullReferenceException>(() => { var s = animator.speed; });
            Assert.Throws<NullReferenceException>(() => animator.Update(0.1f));
            Assert.Throws<NullReferenceException>(() => { var p = animator.rootPosition; });
            Assert.Throws<NullReferenceException>(() => { var c = animator.runtimeAnimatorController; });
            Assert.Throws<NullReferenceException>(() => animator.GetIKPosition(AvatarIKGoal.LeftHand));
            Assert.Throws<NullReferenceException>(() => animator.SetLookAtWeight(1));
            Assert.Throws<NullReferenceException>(() => animator.InterruptMatchTarget());
            Assert.Throws<NullReferenceException>(() => { var b = animator.bodyPosition; });
            Assert.Throws<NullReferenceException>(() => animator.StartRecording(10));
            Assert.Throws<NullReferenceException>(() => { var t = animator.playbackTime; });
            Assert.Throws<NullReferenceException>(() => { var t = animator.recorderStopTime; });
            Assert.IsFalse(animator.IsControlled(null));
            // The recorder-time setters never look at the receiver.
            animator.recorderStartTime = 1.0f;
            animator.recorderStopTime = 2.0f;
            Assert.AreNotEqual(0, Animator.StringToHash("Walk"));
        }

        [Test]
        public void RecordingAndPlaybackModes()
        {
            Assert.AreEqual(-1.0f, m_Animator.playbackTime, "outside playback");
            m_Animator.StartRecording(100);
            for (int i = 0; i < 5; ++i)
                m_Animator.Update(0.1f);
            Assert.AreEqual(-1.0f, m_Animator.playbackTime, "while recording");
            m_Animator.StartPlayback();
            Assert.AreEqual(-1.0f, m_Animator.playbackTime, "playback does not start while recording");
            m_Animator.StopRecording();
            float start = m_Animator.recorderStartTime, stop = m_Animator.recorderStopTime;
            Assert.Greater(stop, start, "the recording spans the updates");
            m_Animator.recorderStartTime = 100.0f;
            m_Animator.recorderStopTime = -100.0f;
            Assert.AreEqual(start, m_Animator.recorderStartTime, "the setters are ignored");
            Assert.AreEqual(stop, m_Animator.recorderStopTime);

            m_Animator.StartPlayback();
            Assert.GreaterOrEqual(m_Animator.playbackTime, 0.0f, "in playback");
            float middle = (start + stop) * 0.5f;
            m_Animator.playbackTime = middle;
            Assert.AreEqual(middle, m_Animator.playbackTime, 1e-5f, "a seek inside the recording");
            m_Animator.StartRecording(10);
            m_Animator.StopPlayback();
            Assert.AreEqual(-1.0f, m_Animator.playbackTime, "after playback");
            m_Animator.playbackTime = middle;
            Assert.AreEqual(-1.0f, m_Animator.playbackTime, "a seek outside playback does nothing");
        }

        // Recordings above 10,000 frames keep 10,000 and warn; 0 or less records without a bound.
        [TestCase(int.MaxValue, 10000, 1)]
        [TestCase(10001, 10000, 1)]
        [TestCase(10000, 10000, 0)]
        [TestCase(3, 3, 0)]
        [TestCase(0, 0, 0)]
        [TestCase(int.MinValue, 0, 0)]
        public void RecordingFrameCounts(int requested, int kept, int warnings)
        {
            Assert.AreEqual(-1, AnimationCalls.RecorderFrameCapacity(m_Animator));
            m_Animator.StartRecording(requested);
            Assert.AreEqual(kept, AnimationCalls.RecorderFrameCapacity(m_Animator));
            Assert.AreEqual(warnings, Logged("Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated."));
            m_Animator.Update(0.1f);
            m_Animator.StopRecording();
            Assert.AreEqual(-1.0f, m_Animator.playbackTime);
        }

        [Test]
        public void AGenericAnimatorHasNoGoalsOrBody()
        {
            Assert.AreEqual(Vector3.zero, m_Animator.GetIKPosition(AvatarIKGoal.LeftHand));
            Assert.AreEqual(0.0f, m_Animator.GetIKPositionWeight(AvatarIKGoal.RightFoot));
            m_Animator.SetIKPosition(AvatarIKGoal.LeftHand, new Vector3(1, 2, 3));
            Assert.AreEqual(Vector3.zero, m_Animator.GetIKPosition(AvatarIKGoal.LeftHand), "ignored without a human pose");
            m_Animator.bodyPosition = new Vector3(1, 2, 3);
            Assert.AreEqual(Vector3.zero, m_Animator.bodyPosition);
            Assert.AreEqual(Quaternion.identity, m_Animator.bodyRotation);
            m_Animator.SetLookAtWeight(1);
            StringAssert.StartsWith("-|", AnimationCalls.DescribeAnimatorGoals(m_Animator));
            Assert.AreEqual(0, Logged("Invalid Goal Index"));
        }

        // A humanoid animator over the script-made 20-bone rig, playing the test controller.
        private Animator MakeHumanoid()
        {
            HumanDescription description;
            GameObject rig = AnimatorScriptApiTests.MakeRig(out description, null, m_Made);
            Avatar avatar = AvatarBuilder.BuildHumanAvatar(rig, description);
            m_Made.Add(avatar);
            Animator animator = rig.AddComponent<Animator>();
            animator.avatar = avatar;
            animator.runtimeAnimatorController = m_Animator.runtimeAnimatorController;
            animator.Update(0.0f);
            Assert.IsTrue(animator.isHuman);
            return animator;
        }

        // The managed defaults of the shorter forms, as the evaluated pose stores them:
        // clamp, then body, head and eyes each scaled by the weight.
        [TestCase(new float[] { 1 }, "0.5,0,1,0")]
        [TestCase(new float[] { 0.5f, 1 }, "0.5,0.5,0.5,0")]
        [TestCase(new float[] { 1, 0.25f, 0.75f }, "0.5,0.25,0.75,0")]
        [TestCase(new float[] { 0.5f, 1, 1, 1 }, "0.5,0.5,0.5,0.5")]
        [TestCase(new float[] { 0.5f, 1, 1, 0, 0.5f }, "0.5,0.5,0.5,0")]
        [TestCase(new float[] { 1, 1, 1, 1, 0.25f }, "0.25,1,1,1")]
        public void LookAtWeightsReachTheHumanPose(float[] a, string stored)
        {
            Animator animator = MakeHumanoid();
            switch (a.Length)
            {
                case 1: animator.SetLookAtWeight(a[0]); break;
                case 2: animator.SetLookAtWeight(a[0], a[1]); break;
                case 3: animator.SetLookAtWeight(a[0], a[1], a[2]); break;
                case 4: animator.SetLookAtWeight(a[0], a[1], a[2], a[3]); break;
                default: animator.SetLookAtWeight(a[0], a[1], a[2], a[3], a[4]); break;
            }
            StringAssert.StartsWith(stored + "|", AnimationCalls.DescribeAnimatorGoals(animator));
        }

        [Test]
        public void GoalsAndBodyOfAHumanoid()
        {
            Animator animator = MakeHumanoid();
            Vector3 p = new Vector3(0.3f, 1.2f, 0.4f);
            animator.SetIKPosition(AvatarIKGoal.LeftHand, p);
            animator.SetIKPositionWeight(AvatarIKGoal.LeftHand, 1);
            animator.SetIKRotationWeight(AvatarIKGoal.RightFoot, 0.25f);
            Assert.AreEqual(p, animator.GetIKPosition(AvatarIKGoal.LeftHand));
            Assert.AreEqual(1.0f, animator.GetIKPositionWeight(AvatarIKGoal.LeftHand));
            Assert.AreEqual(0.0f, animator.GetIKPositionWeight(AvatarIKGoal.RightHand), "other goals keep theirs");
            Assert.AreEqual(0.25f, animator.GetIKRotationWeight(AvatarIKGoal.RightFoot));
            Quaternion r = new Quaternion(0, 0.70710677f, 0, 0.70710677f);
            animator.SetIKRotation(AvatarIKGoal.RightHand, r);
            Quaternion read = animator.GetIKRotation(AvatarIKGoal.RightHand);
            Assert.AreEqual(1.0f, Math.Abs(Quaternion.Dot(read, r)), 1e-5f);
            animator.bodyPosition = new Vector3(0, 0.8f, 0);
            Assert.AreEqual(0.8f, animator.bodyPosition.y);
            animator.bodyRotation = r;
            Assert.AreEqual(1.0f, Math.Abs(Quaternion.Dot(animator.bodyRotation, r)), 1e-5f);
            Assert.AreEqual(0, Logged("Invalid Goal Index"));
        }

        // A left-hand goal of weight 1 set in "OnAnimatorIK" on a point the arm reaches puts the
        // hand bone there in the same frame. The humanoid plays "Stander": the IK works where the
        // human pose puts the body, and Walker's generic curves on Hips and Spine would move the
        // bones away from it afterwards.
        [Test]
        public void AHandGoalSetInOnAnimatorIKPutsTheHandOnItsPoint()
        {
            HumanDescription description;
            GameObject rig = AnimatorScriptApiTests.MakeRig(out description, null, m_Made);
            Avatar avatar = AvatarBuilder.BuildHumanAvatar(rig, description);
            m_Made.Add(avatar);
            Animator animator = rig.AddComponent<Animator>();
            animator.avatar = avatar;
            animator.runtimeAnimatorController = (RuntimeAnimatorController)Asset(10);
            animator.Update(0.0f);
            Assert.IsTrue(animator.isHuman);
            Transform hand = animator.GetBoneTransform(HumanBodyBones.LeftHand);
            Transform shoulder = animator.GetBoneTransform(HumanBodyBones.LeftUpperArm);
            HandGoalSetter setter = rig.AddComponent<HandGoalSetter>();
            setter.point = shoulder.position + new Vector3(-0.25f, -0.2f, 0.15f);
            Assert.Greater((hand.position - setter.point).magnitude, 0.1f, "the point is away from the hand's pose");
            animator.Update(0.05f);
            Assert.AreEqual(1, setter.calls);
            Assert.AreEqual(0.0f, (hand.position - setter.point).magnitude, 1e-3f);
        }

        // Goals and targets outside the enumerations: the animator's messages, nothing stored.
        [TestCase(4)]
        [TestCase(1000)]
        [TestCase(-1)]
        public void InvalidGoalsLogAndAnswerDefaults(int goal)
        {
            Animator animator = MakeHumanoid();
            Assert.AreEqual(Vector3.zero, animator.GetIKPosition((AvatarIKGoal)goal));
            Assert.AreEqual(1, Logged("Invalid Goal Index"));
            animator.SetIKPosition((AvatarIKGoal)goal, Vector3.one);
            animator.SetIKPositionWeight((AvatarIKGoal)goal, 1);
            Assert.AreEqual(Quaternion.identity, animator.GetIKRotation((AvatarIKGoal)goal));
            Assert.AreEqual(0.0f, animator.GetIKRotationWeight((AvatarIKGoal)goal));
            Assert.AreEqual(5, Logged("Invalid Goal Index"));
        }

        [TestCase(6)]
        [TestCase(1000)]
        public void InvalidTargetsLog(int target)
        {
            Animator animator = MakeHumanoid();
            string before = AnimationCalls.DescribeAnimatorGoals(animator);
            animator.SetTarget((AvatarTarget)target, 0.5f);
            animator.MatchTarget(Vector3.one, Quaternion.identity, (AvatarTarget)target,
                                 new MatchTargetWeightMask(Vector3.one, 1), 0.2f);
            Assert.AreEqual(2, Logged("Invalid Target Index"));
            Assert.IsFalse(animator.isMatchingTarget);
            Assert.AreEqual(before, AnimationCalls.DescribeAnimatorGoals(animator));
        }

        // The five-value form matches up to the end of the state's clip.
        [TestCase(AvatarTarget.Root, -1.0f, "0,1")]
        [TestCase(AvatarTarget.LeftHand, -1.0f, "4,1")]
        [TestCase(AvatarTarget.Body, 0.6f, "1,0.600000024")]
        public void MatchTargetSendsItsTarget(AvatarTarget target, float targetTime, string sent)
        {
            Animator animator = MakeHumanoid();
            MatchTargetWeightMask mask = new MatchTargetWeightMask(Vector3.one, 1);
            if (targetTime < 0)
                animator.MatchTarget(new Vector3(0, 0, 1), Quaternion.identity, target, mask, 0.2f);
            else
                animator.MatchTarget(new Vector3(0, 0, 1), Quaternion.identity, target, mask, 0.2f, targetTime);
            Assert.IsTrue(animator.isMatchingTarget);
            StringAssert.EndsWith("|" + sent, AnimationCalls.DescribeAnimatorGoals(animator));
            animator.SetTarget(AvatarTarget.Root, 0.5f);
            Assert.AreEqual(1, Logged("Calling Animator::SetTarget while already Matching Target does not have any effect"));
        }

        [Test]
        public void InterruptingAMatch()
        {
            Animator animator = MakeHumanoid();
            MatchTargetWeightMask mask = new MatchTargetWeightMask(Vector3.one, 1);
            animator.MatchTarget(Vector3.one, Quaternion.identity, AvatarTarget.Root, mask, 0.2f);
            Assert.IsTrue(animator.isMatchingTarget);
            animator.InterruptMatchTarget(false);
            Assert.IsFalse(animator.isMatchingTarget, "left where it is at once");

            animator.MatchTarget(Vector3.one, Quaternion.identity, AvatarTarget.Root, mask, 0.2f);
            animator.Update(0.3f);
            Assert.IsTrue(animator.isMatchingTarget, "inside the window, short of its end");
            animator.InterruptMatchTarget();
            Assert.IsTrue(animator.isMatchingTarget, "completed by the next evaluation");
            animator.Update(0.01f);
            Assert.IsFalse(animator.isMatchingTarget);

            animator.SetTarget(AvatarTarget.RightHand, 0.5f);
            StringAssert.EndsWith("|5,0.5", AnimationCalls.DescribeAnimatorGoals(animator));
        }

        [Test]
        public void AnOverrideControllerReplacesAClip()
        {
            AnimationClip walk = (AnimationClip)Asset(kWalk);
            AnimationClip sneak = (AnimationClip)Asset(kSneak);
            AnimatorOverrideController overrides = new AnimatorOverrideController();
            m_Made.Add(overrides);
            overrides.runtimeAnimatorController = m_Animator.runtimeAnimatorController;
            AnimationClipPair[] pairs = overrides.clips;
            Assert.AreEqual(4, pairs.Length);
            foreach (AnimationClipPair pair in pairs)
            {
                Assert.IsNotNull(pair.originalClip);
                Assert.IsNull(pair.overrideClip);
            }
            overrides["Walk"] = sneak;
            Assert.AreSame(sneak, overrides["Walk"]);
            Assert.AreSame(sneak, overrides[walk]);
            Assert.IsNull(overrides[(AnimationClip)Asset(kIdle)], "no override entry for Idle");

            m_Animator.runtimeAnimatorController = overrides;
            m_Animator.Update(0.0f);
            Assert.AreSame(overrides, m_Animator.runtimeAnimatorController);
            m_Animator.Play("Walk");
            m_Animator.Update(0.0f);
            Assert.AreSame(sneak, m_Animator.GetCurrentAnimationClipState(0)[0].clip);

            // Pairs apply in order: the later pair for the same clip wins.
            AnimationClipPair first = new AnimationClipPair { originalClip = walk, overrideClip = (AnimationClip)Asset(kHop) };
            AnimationClipPair second = new AnimationClipPair { originalClip = walk, overrideClip = null };
            overrides.clips = new[] { first, second };
            Assert.AreSame(walk, overrides[walk]);
            Assert.IsNull(Array.Find(overrides.clips, p => p.originalClip == walk).overrideClip);
        }

        [Test]
        public void AHumanAvatarOnAnAnimator()
        {
            HumanDescription description;
            GameObject rig = AnimatorScriptApiTests.MakeRig(out description, null, m_Made);
            Avatar avatar = AvatarBuilder.BuildHumanAvatar(rig, description);
            m_Made.Add(avatar);
            Animator animator = rig.AddComponent<Animator>();
            animator.avatar = avatar;
            animator.runtimeAnimatorController = m_Animator.runtimeAnimatorController;
            animator.Update(0.0f);
            Assert.IsTrue(animator.isHuman);
            Assert.Greater(animator.humanScale, 0.0f);
            Transform hips = rig.transform.Find("Hips");
            Assert.AreSame(hips, animator.GetBoneTransform(HumanBodyBones.Hips));
            Assert.AreSame(hips.Find("Spine/Chest/LeftShoulder/LeftUpperArm/LeftLowerArm/LeftHand"),
                           animator.GetBoneTransform(HumanBodyBones.LeftHand));
            Assert.IsNull(animator.GetBoneTransform(HumanBodyBones.LeftEye), "unmapped");
            Assert.IsNull(animator.GetBoneTransform((HumanBodyBones)1000));
            Assert.IsTrue(animator.IsBoneTransform(hips));
        }
    }

    // Sets the left-hand goal on its point with weight 1 in every IK pass.
    public class HandGoalSetter : MonoBehaviour
    {
        public Vector3 point;
        public int calls;

        void OnAnimatorIK(int layer)
        {
            Animator animator = GetComponent<Animator>();
            animator.SetIKPosition(AvatarIKGoal.LeftHand, point);
            animator.SetIKPositionWeight(AvatarIKGoal.LeftHand, 1);
            calls++;
        }
    }
}
