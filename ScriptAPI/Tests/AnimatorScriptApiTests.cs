using System;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The name hash, the animator's records, the human traits, the avatar builder over a rig made
    // here, and override controllers without a base.
    [TestFixture]
    public class AnimatorScriptApiTests
    {
        private readonly List<VorelEngine.Object> m_Made = new List<VorelEngine.Object>();

        [SetUp]
        public void Capture() { LifecycleCalls.StartLogCapture(); }

        [TearDown]
        public void Destroy()
        {
            foreach (VorelEngine.Object o in m_Made)
                if (o != null)
                    VorelEngine.Object.DestroyImmediate(o);
            m_Made.Clear();
        }

        // A plain CRC-32 of the UTF-8 bytes, the reference the native hash must agree with.
        private static int Crc32(string text)
        {
            uint crc = 0xFFFFFFFFu;
            foreach (byte b in Encoding.UTF8.GetBytes(text))
            {
                crc ^= b;
                for (int k = 0; k < 8; k++)
                    crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
            }
            return unchecked((int)~crc);
        }

        [TestCase(null, 0)]
        [TestCase("", 0)]
        [TestCase("abc", unchecked((int)0x352441C2))]
        [TestCase("Walk", unchecked((int)0x2DA3D56B))]
        public void StringToHashOfKnownNames(string name, int expected)
        {
            Assert.AreEqual(expected, Animator.StringToHash(name));
        }

        [TestCase("Sp\u00e9ed")]
        [TestCase("Base Layer.Walk")]
        [TestCase("\u72b6\u614b")]
        public void StringToHashIsTheCrcOfTheUtf8Bytes(string name)
        {
            Assert.AreEqual(Crc32(name), Animator.StringToHash(name));
        }

        [Test]
        public void StringToHashOfLongNamesPastTheAsciiBuffer()
        {
            string ascii = new string('a', 10000);
            string mixed = ascii + "\u00e9";
            Assert.AreEqual(Crc32(ascii), Animator.StringToHash(ascii));
            Assert.AreEqual(Crc32(mixed), Animator.StringToHash(mixed));
        }

        private static T WithFields<T>(params object[] namesAndValues)
        {
            object boxed = default(T);
            for (int i = 0; i < namesAndValues.Length; i += 2)
                typeof(T).GetField((string)namesAndValues[i], BindingFlags.NonPublic | BindingFlags.Instance)
                    .SetValue(boxed, namesAndValues[i + 1]);
            return (T)boxed;
        }

        private static object Field<T>(T record, string name)
        {
            return typeof(T).GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(record);
        }

        [Test]
        public void StateInfoNamesTagsAndLoop()
        {
            AnimatorStateInfo info = WithFields<AnimatorStateInfo>("m_Name", Animator.StringToHash("Walk"), "m_Path",
                Animator.StringToHash("Base Layer.Walk"), "m_NormalizedTime", 0.25f, "m_Length", 2.0f, "m_Tag",
                Animator.StringToHash("Moving"), "m_Loop", 1);
            Assert.IsTrue(info.IsName("Walk"));
            Assert.IsTrue(info.IsName("Base Layer.Walk"));
            Assert.IsFalse(info.IsName("Run"));
            Assert.AreEqual(Animator.StringToHash("Base Layer.Walk"), info.nameHash);
            Assert.IsTrue(info.IsTag("Moving"));
            Assert.IsFalse(info.IsTag("Walk"));
            Assert.AreEqual(0.25f, info.normalizedTime);
            Assert.AreEqual(2.0f, info.length);
            Assert.IsTrue(info.loop);
            Assert.IsFalse(default(AnimatorStateInfo).loop);
        }

        [Test]
        public void TransitionInfoNames()
        {
            AnimatorTransitionInfo info = WithFields<AnimatorTransitionInfo>("m_Name", Animator.StringToHash("Idle -> Walk"),
                "m_UserName", Animator.StringToHash("Start"), "m_NormalizedTime", 0.5f);
            Assert.IsTrue(info.IsName("Idle -> Walk"));
            Assert.IsFalse(info.IsName("Start"));
            Assert.IsTrue(info.IsUserName("Start"));
            Assert.AreEqual(Animator.StringToHash("Start"), info.userNameHash);
            Assert.AreEqual(0.5f, info.normalizedTime);
        }

        [Test]
        public void AnimationInfoResolvesItsClip()
        {
            AnimationClip clip = new AnimationClip();
            m_Made.Add(clip);
            AnimationInfo info = WithFields<AnimationInfo>("m_ClipInstanceID", clip.GetInstanceID(), "m_Weight", 0.75f);
            Assert.AreSame(clip, info.clip);
            Assert.AreEqual(0.75f, info.weight);
            Assert.IsNull(default(AnimationInfo).clip);
            Assert.IsNull(WithFields<AnimationInfo>("m_ClipInstanceID", 987654321).clip, "an ID naming no object");
        }

        [Test]
        public void StubPropertiesAndLimitFlag()
        {
            SkeletonBone bone = new SkeletonBone();
            bone.positionOffset = new Vector3(1, 2, 3);
            bone.scaleOffset = new Vector3(4, 5, 6);
            bone.rotationOffset = new Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
            bone.parentRotation = new Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
            Assert.AreEqual(Vector3.zero, bone.positionOffset);
            Assert.AreEqual(Vector3.zero, bone.scaleOffset);
            Assert.AreEqual(Quaternion.identity, bone.rotationOffset);
            Assert.AreEqual(Quaternion.identity, bone.parentRotation);

            HumanLimit limit = new HumanLimit();
            limit.useDefaultValues = true;
            Assert.AreEqual(1, Field(limit, "m_UseDefaultValues"));
            limit.useDefaultValues = false;
            Assert.AreEqual(0, Field(limit, "m_UseDefaultValues"));
            Assert.IsFalse(limit.useDefaultValues);

            MatchTargetWeightMask mask = new MatchTargetWeightMask(new Vector3(1, 0, 1), 0.5f);
            Assert.AreEqual(new Vector3(1, 0, 1), mask.positionXYZWeight);
            Assert.AreEqual(0.5f, mask.rotationWeight);
        }

        // Three bones with distinct values: a reader stepping by the 32-bit element sizes would
        // read the second and third elements' strings as floats.
        [Test]
        public void DescriptionElementsReadAtMonoLayout()
        {
            HumanDescription d = new HumanDescription();
            d.human = new HumanBone[3];
            for (int i = 0; i < 3; i++)
            {
                d.human[i].boneName = "b" + i;
                d.human[i].humanName = "h" + i;
                HumanLimit limit = new HumanLimit();
                limit.min = new Vector3(-i - 1, -i - 2, -i - 3);
                limit.max = new Vector3(i + 1, i + 2, i + 3);
                limit.center = new Vector3(i, i * 2, i * 3);
                limit.axisLength = 0.5f + i;
                limit.useDefaultValues = i != 1;
                d.human[i].limit = limit;
            }
            d.skeleton = new SkeletonBone[3];
            for (int i = 0; i < 3; i++)
            {
                d.skeleton[i].name = "s" + i;
                d.skeleton[i].position = new Vector3(i, i + 0.5f, i + 0.25f);
                d.skeleton[i].rotation = new Quaternion(0, i * 0.5f, 0, 1);
                d.skeleton[i].scale = new Vector3(1 + i, 2 + i, 3 + i);
                d.skeleton[i].transformModified = i == 2 ? 7 : 0;
            }
            d.armTwist = 0.1f; d.foreArmTwist = 0.2f; d.upperLegTwist = 0.3f; d.legTwist = 0.4f;
            d.armStretch = 0.01f; d.legStretch = 0.02f; d.feetSpacing = 0.25f;
            string expected =
                "b0|h0|-1,-2,-3|1,2,3|0,0,0|0.5|0\n" +
                "b1|h1|-2,-3,-4|2,3,4|1,2,3|1.5|1\n" +
                "b2|h2|-3,-4,-5|3,4,5|2,4,6|2.5|0\n" +
                "s0|0,0.5,0.25|0,0,0,1|1,2,3|0\n" +
                "s1|1,1.5,1.25|0,0.5,0,1|2,3,4|0\n" +
                "s2|2,2.5,2.25|0,1,0,1|3,4,5|1\n" +
                "0.100000001 0.200000003 0.300000012 0.400000006 0.00999999978 0.0199999996 0.25 ";
            Assert.AreEqual(expected, AnimationCalls.DescribeHumanDescription(ref d));
        }

        [Test]
        public void DescriptionWithNullArraysAndNamesReadsEmpty()
        {
            HumanDescription d = new HumanDescription();
            Assert.AreEqual("0 0 0 0 0 0 0 ", AnimationCalls.DescribeHumanDescription(ref d));
            d.human = new HumanBone[1];
            d.skeleton = new SkeletonBone[1];
            Assert.AreEqual("||0,0,0|0,0,0|0,0,0|0|1\n|0,0,0|0,0,0,0|0,0,0|0\n0 0 0 0 0 0 0 ",
                            AnimationCalls.DescribeHumanDescription(ref d));
        }

        [Test]
        public void HumanTraitCountsNamesAndMaps()
        {
            Assert.AreEqual(92, HumanTrait.MuscleCount);
            Assert.AreEqual(54, HumanTrait.BoneCount);
            Assert.AreEqual(15, HumanTrait.RequiredBoneCount);
            Assert.AreEqual(92, HumanTrait.MuscleName.Length);
            Assert.AreEqual("Left Thumb 1 Stretched", HumanTrait.MuscleName[52]);
            Assert.AreEqual(54, HumanTrait.BoneName.Length);
            Assert.AreEqual("Hips", HumanTrait.BoneName[(int)HumanBodyBones.Hips]);
            Assert.AreEqual("LeftFoot", HumanTrait.BoneName[(int)HumanBodyBones.LeftFoot]);
            Assert.AreEqual("Jaw", HumanTrait.BoneName[(int)HumanBodyBones.Jaw]);
            Assert.AreEqual(38, HumanTrait.BoneFromMuscle(71));
            Assert.AreEqual(2, HumanTrait.MuscleFromBone(7, 0));
            Assert.AreEqual(-1, HumanTrait.BoneFromMuscle(1000));
            Assert.IsTrue(HumanTrait.RequiredBone((int)HumanBodyBones.Hips));
            Assert.IsFalse(HumanTrait.RequiredBone((int)HumanBodyBones.Chest));
            Assert.Less(HumanTrait.GetMuscleDefaultMin(0), HumanTrait.GetMuscleDefaultMax(0));
            Assert.Throws<NullReferenceException>(() => HumanTrait.HasCollider(null, 0));
        }

        // The body bones' world places of a 20-bone rig (every body bone but the toes and eyes),
        // each with its parent bone (-1: the rig's root).
        private static readonly float[,] s_Places = {
            {0.0f, 1.0f, 0.0f, -1}, {-0.1f, 0.95f, 0.0f, 0}, {0.1f, 0.95f, 0.0f, 0}, {-0.1f, 0.52f, 0.01f, 1},
            {0.1f, 0.52f, 0.01f, 2}, {-0.1f, 0.1f, -0.02f, 3}, {0.1f, 0.1f, -0.02f, 4}, {0.0f, 1.1f, 0.0f, 0},
            {0.0f, 1.28f, 0.0f, 7}, {0.0f, 1.55f, 0.0f, 8}, {0.0f, 1.65f, 0.01f, 9}, {-0.04f, 1.47f, 0.0f, 8},
            {0.04f, 1.47f, 0.0f, 8}, {-0.17f, 1.45f, 0.0f, 11}, {0.17f, 1.45f, 0.0f, 12}, {-0.45f, 1.45f, 0.0f, 13},
            {0.45f, 1.45f, 0.0f, 14}, {-0.7f, 1.45f, 0.0f, 15}, {0.7f, 1.45f, 0.0f, 16}, {0, 0, 0, -2}, {0, 0, 0, -2},
            {0, 0, 0, -2}, {0, 0, 0, -2}, {0.0f, 1.6f, 0.06f, 10}};

        // The rig under a new game object "Rig" with a description mapping every bone onto its
        // human bone but leaveOut, and the reference pose of every transform.
        internal static GameObject MakeRig(out HumanDescription description, string leaveOut, List<VorelEngine.Object> made)
        {
            GameObject rig = new GameObject("Rig");
            made.Add(rig);
            var bones = new Dictionary<int, Transform>();
            var human = new List<HumanBone>();
            var skeleton = new List<SkeletonBone>();
            skeleton.Add(new SkeletonBone { name = "Rig", rotation = Quaternion.identity, scale = Vector3.one });
            for (int bone = 0; bone < s_Places.GetLength(0); bone++)
            {
                int parent = (int)s_Places[bone, 3];
                if (parent == -2)
                    continue;
                string name = HumanTrait.BoneName[bone];
                GameObject go = new GameObject(name);
                go.transform.parent = parent < 0 ? rig.transform : bones[parent];
                go.transform.position = new Vector3(s_Places[bone, 0], s_Places[bone, 1], s_Places[bone, 2]);
                bones[bone] = go.transform;
                skeleton.Add(new SkeletonBone { name = name, position = go.transform.localPosition,
                                                rotation = go.transform.localRotation, scale = Vector3.one });
                if (name == leaveOut)
                    continue;
                HumanBone mapped = new HumanBone();
                mapped.boneName = name;
                mapped.humanName = name;
                HumanLimit limit = new HumanLimit();
                limit.useDefaultValues = true;
                mapped.limit = limit;
                human.Add(mapped);
            }
            description = new HumanDescription();
            description.human = human.ToArray();
            description.skeleton = skeleton.ToArray();
            description.armTwist = 0.5f; description.foreArmTwist = 0.5f; description.upperLegTwist = 0.5f;
            description.legTwist = 0.5f; description.armStretch = 0.05f; description.legStretch = 0.05f;
            return rig;
        }

        private Avatar Keep(Avatar avatar)
        {
            m_Made.Add(avatar);
            return avatar;
        }

        [Test]
        public void BuildsAHumanAvatarFromTheRig()
        {
            HumanDescription description;
            GameObject rig = MakeRig(out description, null, m_Made);
            Avatar avatar = Keep(AvatarBuilder.BuildHumanAvatar(rig, description));
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("AvatarBuilder", -1));
            Assert.IsTrue(avatar.isValid);
            Assert.IsTrue(avatar.isHuman);
            Assert.IsTrue(HumanTrait.HasCollider(avatar, (int)HumanBodyBones.Hips));
            Assert.IsFalse(HumanTrait.HasCollider(avatar, (int)HumanBodyBones.LeftEye), "an unmapped optional bone");
            Assert.Greater(avatar.GetAxisLength((int)HumanBodyBones.LeftLowerLeg), 0.0f);
            Quaternion pre = avatar.GetPreRotation((int)HumanBodyBones.LeftUpperArm);
            Assert.AreEqual(1.0f, pre.x * pre.x + pre.y * pre.y + pre.z * pre.z + pre.w * pre.w, 1e-4f);
            Vector3 sign = avatar.GetLimitSign((int)HumanBodyBones.LeftUpperArm);
            Assert.AreEqual(1.0f, Math.Abs(sign.x), 1e-6f);
            Quaternion roll = avatar.GetZYPostQ((int)HumanBodyBones.LeftUpperArm, Quaternion.identity, Quaternion.identity);
            Assert.AreEqual(1.0f, roll.x * roll.x + roll.y * roll.y + roll.z * roll.z + roll.w * roll.w, 1e-4f);
            avatar.SetMuscleMinMax(0, -40, 40);
            avatar.SetParameter(0, 0.25f);
            Assert.IsTrue(avatar.isValid);
        }

        [Test]
        public void HumanBuildWithoutARequiredBoneLogsAndAnswersAnInvalidAvatar()
        {
            HumanDescription description;
            GameObject rig = MakeRig(out description, "LeftFoot", m_Made);
            Avatar avatar = Keep(AvatarBuilder.BuildHumanAvatar(rig, description));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("AvatarBuilder 'Rig': Required human bone 'LeftFoot' not found", -1));
            Assert.IsNotNull(avatar);
            Assert.IsFalse(avatar.isValid);
            Assert.IsFalse(avatar.isHuman);
        }

        [Test]
        public void BadDescriptionsDoNotCrash()
        {
            HumanDescription description;
            GameObject rig = MakeRig(out description, null, m_Made);
            HumanDescription empty = new HumanDescription();
            Assert.IsFalse(Keep(AvatarBuilder.BuildHumanAvatar(rig, empty)).isValid);
            Assert.IsFalse(Keep(AvatarBuilder.BuildHumanAvatar(null, description)).isValid);

            HumanDescription nullNames = description;
            nullNames.human = (HumanBone[])description.human.Clone();
            nullNames.human[3].boneName = null;
            nullNames.human[4].humanName = null;
            Assert.IsFalse(Keep(AvatarBuilder.BuildHumanAvatar(rig, nullNames)).isValid);

            HumanDescription nan = description;
            nan.human = (HumanBone[])description.human.Clone();
            HumanLimit limit = new HumanLimit();
            limit.min = new Vector3(float.NaN, float.NaN, float.NaN);
            limit.max = new Vector3(float.NaN, 1, float.NaN);
            nan.human[1].limit = limit;
            Keep(AvatarBuilder.BuildHumanAvatar(rig, nan));

            HumanDescription huge = description;
            huge.skeleton = new SkeletonBone[100000];
            for (int i = 0; i < huge.skeleton.Length; i++)
                huge.skeleton[i].name = "Extra" + (i % 7);
            Keep(AvatarBuilder.BuildHumanAvatar(rig, huge));
            Assert.Greater(LifecycleCalls.CapturedLogCount("AvatarBuilder", -1), 0);
        }

        [Test]
        public void BuildsAGenericAvatar()
        {
            GameObject root = new GameObject("Root");
            m_Made.Add(root);
            GameObject mover = new GameObject("Mover");
            mover.transform.parent = root.transform;
            Avatar avatar = Keep(AvatarBuilder.BuildGenericAvatar(root, "Mover"));
            Assert.IsTrue(avatar.isValid);
            Assert.IsFalse(avatar.isHuman);
            Assert.IsFalse(Keep(AvatarBuilder.BuildGenericAvatar(root, "NoSuchBone")).isValid);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("AvatarBuilder 'Root'", -1));
        }

        [Test]
        public void DestroyedAvatarRaises()
        {
            GameObject root = new GameObject("Root");
            m_Made.Add(root);
            Avatar avatar = AvatarBuilder.BuildGenericAvatar(root, "");
            VorelEngine.Object.DestroyImmediate(avatar);
            Assert.Throws<NullReferenceException>(() => { bool valid = avatar.isValid; });
            Assert.Throws<NullReferenceException>(() => avatar.GetAxisLength(0));
            Assert.Throws<NullReferenceException>(() => new Avatar().SetMuscleMinMax(0, -40, 40));
        }

        [Test]
        public void OverrideControllerWithoutABase()
        {
            AnimatorOverrideController controller = new AnimatorOverrideController();
            m_Made.Add(controller);
            Assert.AreNotEqual(0, controller.GetInstanceID());
            Assert.IsNull(controller.runtimeAnimatorController);
            Assert.AreEqual(0, controller.clips.Length);
            Assert.IsNull(controller["Walk"]);
            AnimationClip clip = new AnimationClip();
            m_Made.Add(clip);
            Assert.IsNull(controller[clip]);
            controller["Walk"] = clip;
            Assert.IsNull(controller["Walk"], "no base clip of that name");

            // An object that is not a controller is taken as null.
            AnimatorOverrideController other = new AnimatorOverrideController();
            m_Made.Add(other);
            controller.runtimeAnimatorController = other;
            Assert.AreSame(other, controller.runtimeAnimatorController);
            controller.runtimeAnimatorController = new RuntimeAnimatorController();
            Assert.IsNull(controller.runtimeAnimatorController);

            Assert.Throws<NullReferenceException>(() => controller.clips = null);
            controller.clips = new AnimationClipPair[0];
            VorelEngine.Object.DestroyImmediate(controller);
            Assert.Throws<NullReferenceException>(() => { var c = controller.clips; });
        }
    }
}
