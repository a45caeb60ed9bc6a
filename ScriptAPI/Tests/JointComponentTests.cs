using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The joint and constant-force components' record properties over the real kit: each one on
    // its own native value, the words the native side keeps, and dead handles.
    [TestFixture]
    public class JointComponentTests : MadeObjectsFixture
    {
        private static readonly Type[] s_RecordTypes =
        {
            typeof(Vector3), typeof(Quaternion), typeof(JointMotor), typeof(JointLimits), typeof(JointSpring),
            typeof(SoftJointLimit), typeof(JointDrive)
        };

        // The record properties of a joint class, its base's included.
        private static PropertyInfo[] RecordProperties(Type joint)
        {
            return joint.GetProperties(BindingFlags.Public | BindingFlags.Instance)
                .Where(p => typeof(Joint).IsAssignableFrom(p.DeclaringType) && s_RecordTypes.Contains(p.PropertyType))
                .ToArray();
        }

        // A record whose every word is a number no other word of the test holds: floats k / 128
        // (exact, and inside the kit's 0..1 ranges of bounciness and hardness, so the kit takes
        // them), a drive's mode k mod 4, a motor's free-spin word k. Quaternions are made unit
        // length because the joints keep target rotations normalised.
        private static object DistinctValue(Type type, ref int k)
        {
            if (type == typeof(Quaternion))
            {
                Vector4 v = new Vector4(k, k + 1, k + 2, k + 3).normalized;
                k += 4;
                return new Quaternion(v.x, v.y, v.z, v.w);
            }
            int[] words = new int[System.Runtime.InteropServices.Marshal.SizeOf(type) / 4];
            for (int i = 0; i < words.Length; ++i, ++k)
            {
                if (type == typeof(JointDrive) && i == 0)
                    words[i] = k % 4;
                else if (type == typeof(JointMotor) && i == 2)
                    words[i] = k;
                else
                    words[i] = RecordWords.Bits(k / 128f);
            }
            return RecordWords.FromBoxed(type, words);
        }

        private static void AssertSameValue(object expected, object actual, string property)
        {
            if (expected is Quaternion)
            {
                Quaternion e = (Quaternion)expected, a = (Quaternion)actual;
                Assert.AreEqual(e.x, a.x, 1e-6f, property);
                Assert.AreEqual(e.y, a.y, 1e-6f, property);
                Assert.AreEqual(e.z, a.z, 1e-6f, property);
                Assert.AreEqual(e.w, a.w, 1e-6f, property);
                return;
            }
            CollectionAssert.AreEqual(RecordWords.OfBoxed(expected), RecordWords.OfBoxed(actual), property);
        }

        // Every record property set to its own value, then all read back: a getter or setter
        // wired to a neighbour answers the neighbour's value.
        [TestCase(typeof(HingeJoint), 6)]
        [TestCase(typeof(SpringJoint), 3)]
        [TestCase(typeof(FixedJoint), 3)]
        [TestCase(typeof(CharacterJoint), 3 + 8)]
        [TestCase(typeof(ConfigurableJoint), 3 + 16)]
        public void EachRecordPropertyAnswersItsOwnValue(Type type, int count)
        {
            GameObject go = Make(type.Name);
            go.AddComponent<Rigidbody>().useGravity = false;
            Joint joint = (Joint)go.AddComponent(type);
            joint.autoConfigureConnectedAnchor = false; // the connected anchor keeps what is written
            PropertyInfo[] properties = RecordProperties(type);
            Assert.AreEqual(count, properties.Length, string.Join(", ", properties.Select(p => p.Name).ToArray()));

            int k = 1;
            var written = new Dictionary<PropertyInfo, object>();
            foreach (PropertyInfo property in properties)
            {
                written[property] = DistinctValue(property.PropertyType, ref k);
                property.SetValue(joint, written[property], null);
            }
            foreach (PropertyInfo property in properties)
                AssertSameValue(written[property], property.GetValue(joint, null), type.Name + "." + property.Name);
        }

        [Test]
        public void HingeLimitsKeepTheUnnamedWordsAndTheKitClampsWithAMessage()
        {
            HingeJoint hinge = Make("Hinge").AddComponent<HingeJoint>();
            hinge.limits = RecordWords.From<JointLimits>(RecordWords.Bits(-10), RecordWords.Bits(0.1f), RecordWords.Bits(7.0f),
                                                         RecordWords.Bits(20), RecordWords.Bits(0.2f), RecordWords.Bits(9.0f));
            JointLimits limits = hinge.limits;
            limits.min = -30;
            hinge.limits = limits;
            int[] words = RecordWords.Of(hinge.limits);
            Assert.AreEqual(RecordWords.Bits(7.0f), words[2]);
            Assert.AreEqual(RecordWords.Bits(9.0f), words[5]);
            Assert.AreEqual(-30, hinge.limits.min);
            Assert.AreEqual(20, hinge.limits.max);

            limits.min = -400;
            PhysicsCalls.StartLogCapture();
            hinge.limits = limits;
            hinge.useLimits = true;
            StringAssert.Contains("Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees.",
                                  PhysicsCalls.StopLogCapture());
            Assert.AreEqual(-400, hinge.limits.min, "the component keeps the value; the kit gets it clamped");
        }

        [Test]
        public void TypedComponentPropertiesAnswerTheJointAndForceClasses()
        {
            GameObject go = Make("Typed");
            HingeJoint hinge = go.AddComponent<HingeJoint>();
            ConstantForce push = go.AddComponent<ConstantForce>();
            HingeJoint viaComponent = go.transform.hingeJoint;
            ConstantForce forceViaComponent = go.transform.constantForce;
            Assert.AreEqual(hinge, viaComponent);
            Assert.AreEqual(push, forceViaComponent);
            Assert.AreEqual(hinge, go.hingeJoint);
            Assert.AreEqual(push, go.constantForce);
            foreach (Type owner in new[] { typeof(Component), typeof(GameObject) })
            {
                Assert.AreEqual(typeof(HingeJoint), owner.GetProperty("hingeJoint").PropertyType, owner.Name);
                Assert.AreEqual(typeof(ConstantForce), owner.GetProperty("constantForce").PropertyType, owner.Name);
            }
        }

        // Every property of the joint and constant-force classes, read and written on a destroyed
        // component: each raises NullReferenceException.
        [TestCase(typeof(HingeJoint))]
        [TestCase(typeof(SpringJoint))]
        [TestCase(typeof(CharacterJoint))]
        [TestCase(typeof(ConfigurableJoint))]
        [TestCase(typeof(ConstantForce))]
        public void DestroyedComponentRaisesFromEveryMember(Type type)
        {
            Component component = Make(type.Name).AddComponent(type);
            Object.DestroyImmediate(component);
            Assert.Greater(DeadHandleSweep.AssertEveryMemberRaises(component, type, typeof(Joint)), 3);
        }
    }
}
