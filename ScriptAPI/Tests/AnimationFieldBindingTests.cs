using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // A behaviour whose fields curves animate: a float, a bool, a nested struct and a colour held
    // inline.
    public class AnimatedFields : MonoBehaviour
    {
        [Serializable]
        public struct Pose
        {
            public int count;
            public float weight;
            public bool on;
        }

        public float speed;
        public bool open;
        public Pose pose;
        public string label = "";
        public float[] samples = new float[4];
        public Color tint = Color.white;
    }

    // Script fields bound by both curve front ends: writes through the bound curve land in the
    // fields and read back; after collections (which may move managed objects) later writes still
    // land in the same behaviour's fields.
    [TestFixture]
    public class AnimationFieldBindingTests
    {
        private GameObject m_Object;

        [TearDown]
        public void Destroy()
        {
            AnimationCalls.Release();
            if (m_Object != null)
                UnityObjectDestroy(m_Object);
        }

        private static void UnityObjectDestroy(GameObject go)
        {
            VorelEngine.Object.DestroyImmediate(go);
        }

        private AnimatedFields Make()
        {
            m_Object = new GameObject("Animated");
            return m_Object.AddComponent<AnimatedFields>();
        }

        [TestCase(true)]
        [TestCase(false)]
        public void FieldsBindByKindAndTakeWrites(bool animator)
        {
            AnimatedFields fields = Make();
            int speed = AnimationCalls.Bind(fields, "speed", animator);
            int open = AnimationCalls.Bind(fields, "open", animator);
            int weight = AnimationCalls.Bind(fields, "pose.weight", animator);
            int on = AnimationCalls.Bind(fields, "pose.on", animator);
            int red = AnimationCalls.Bind(fields, "tint.r", animator);
            int alpha = AnimationCalls.Bind(fields, "tint.a", animator);
            Assert.That(speed, Is.GreaterThanOrEqualTo(0));
            Assert.That(AnimationCalls.Kind(speed), Is.EqualTo(5));
            Assert.That(AnimationCalls.Kind(open), Is.EqualTo(6));
            Assert.That(AnimationCalls.Kind(weight), Is.EqualTo(5));
            Assert.That(AnimationCalls.Kind(on), Is.EqualTo(6));
            Assert.That(AnimationCalls.Kind(red), Is.EqualTo(5), "a colour's channels are float fields");
            Assert.That(AnimationCalls.Kind(alpha), Is.EqualTo(5));

            Assert.That(AnimationCalls.Write(speed, 0.75f), Is.True);
            Assert.That(AnimationCalls.Write(open, -0.0011f), Is.True);
            Assert.That(AnimationCalls.Write(weight, 2.5f), Is.True);
            Assert.That(AnimationCalls.Write(on, 0.001f), Is.True);
            Assert.That(fields.speed, Is.EqualTo(0.75f));
            Assert.That(fields.open, Is.True);
            Assert.That(fields.pose.weight, Is.EqualTo(2.5f));
            Assert.That(fields.pose.on, Is.False);
            Assert.That(fields.pose.count, Is.EqualTo(0), "the neighbouring field is untouched");
            Assert.That(AnimationCalls.Write(red, 0.25f), Is.True);
            Assert.That(AnimationCalls.Write(alpha, 0.5f), Is.True);
            Assert.That(fields.tint, Is.EqualTo(new Color(0.25f, 1f, 1f, 0.5f)), "each write lands in its own channel");

            fields.speed = -4.0f;
            Assert.That(AnimationCalls.Read(speed), Is.EqualTo(-4.0f));
        }

        [TestCase(true)]
        [TestCase(false)]
        public void FieldsThatAreNoFloatsOrBoolsDoNotBind(bool animator)
        {
            AnimatedFields fields = Make();
            foreach (string attribute in new[] { "pose.count", "label", "samples", "pose", "missing", "speed.x", "tint", "tint.x", "" })
                Assert.That(AnimationCalls.Bind(fields, attribute, animator), Is.EqualTo(-1), attribute);
        }

        [Test]
        public void TheEnableFlagBindsThroughItsCustomType()
        {
            AnimatedFields fields = Make();
            int curve;
            Assert.That(AnimationCalls.BindEnabled(fields, out curve), Is.EqualTo(100001));
            Assert.That(AnimationCalls.Kind(curve), Is.EqualTo(24));
            Assert.That(AnimationCalls.Write(curve, 0.0f), Is.True);
            Assert.That(fields.enabled, Is.False);
            Assert.That(AnimationCalls.Read(curve), Is.EqualTo(0.0f));
            Assert.That(AnimationCalls.Write(curve, 1.0f), Is.True);
            Assert.That(fields.enabled, Is.True);
        }

        [TestCase(true)]
        [TestCase(false)]
        public void WritesStillLandAfterCollections(bool animator)
        {
            AnimatedFields fields = Make();
            int speed = AnimationCalls.Bind(fields, "speed", animator);
            int weight = AnimationCalls.Bind(fields, "pose.weight", animator);
            Assert.That(AnimationCalls.Write(speed, 0.75f), Is.True);
            Assert.That(fields.speed, Is.EqualTo(0.75f));

            AnimationCalls.RememberInstanceAddress(fields);
            for (int round = 0; round < 4; ++round)
            {
                // Garbage between the collections, so that a moving collector has reason to move.
                object[] garbage = new object[2000];
                for (int i = 0; i < garbage.Length; ++i)
                    garbage[i] = new float[8];
                garbage = null;
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
            bool moved = AnimationCalls.InstanceMoved(fields);
            Assert.That(AnimationCalls.Write(speed, 0.5f), Is.True);
            Assert.That(AnimationCalls.Write(weight, 1.25f), Is.True);
            Assert.That(fields.speed, Is.EqualTo(0.5f), "moved: " + moved);
            Assert.That(fields.pose.weight, Is.EqualTo(1.25f), "moved: " + moved);
            Assert.That(AnimationCalls.Read(speed), Is.EqualTo(0.5f));
        }
    }
}
