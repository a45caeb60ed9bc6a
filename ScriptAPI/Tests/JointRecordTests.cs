using System;
using System.Collections.Generic;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The joint value records word by word, as native code reads and writes them.
    [TestFixture]
    public class JointRecordTests
    {
        [TestCase(typeof(JointMotor), 12)]
        [TestCase(typeof(JointSpring), 12)]
        [TestCase(typeof(JointLimits), 24)]
        [TestCase(typeof(SoftJointLimit), 16)]
        [TestCase(typeof(JointDrive), 16)]
        public void RecordHasTheNativeSize(Type record, int bytes)
        {
            Assert.AreEqual(bytes, System.Runtime.InteropServices.Marshal.SizeOf(record));
        }

        // Each float accessor (or public field) against the word it owns.
        public static readonly object[] FloatMembers =
        {
            new object[] { typeof(JointMotor), "targetVelocity", 0 }, new object[] { typeof(JointMotor), "force", 1 },
            new object[] { typeof(JointSpring), "spring", 0 }, new object[] { typeof(JointSpring), "damper", 1 },
            new object[] { typeof(JointSpring), "targetPosition", 2 },
            new object[] { typeof(JointLimits), "min", 0 }, new object[] { typeof(JointLimits), "minBounce", 1 },
            new object[] { typeof(JointLimits), "max", 3 }, new object[] { typeof(JointLimits), "maxBounce", 4 },
            new object[] { typeof(SoftJointLimit), "limit", 0 }, new object[] { typeof(SoftJointLimit), "bounciness", 1 },
            new object[] { typeof(SoftJointLimit), "bouncyness", 1 }, new object[] { typeof(SoftJointLimit), "spring", 2 },
            new object[] { typeof(SoftJointLimit), "damper", 3 },
            new object[] { typeof(JointDrive), "positionSpring", 1 }, new object[] { typeof(JointDrive), "positionDamper", 2 },
            new object[] { typeof(JointDrive), "maximumForce", 3 },
        };

        // Bit patterns the accessors must carry unchanged: a quiet NaN with a payload, both
        // infinities, the smallest denormal, negative zero and a plain value.
        private static readonly int[] s_Patterns = { 0x7FC12345, 0x7F800000, unchecked((int)0xFF800000), 1, unchecked((int)0x80000000), 0x3FC00000 };

        internal static void SetMember(object boxed, string name, float value)
        {
            PropertyInfo property = boxed.GetType().GetProperty(name);
            if (property != null)
                property.SetValue(boxed, value, null);
            else
                boxed.GetType().GetField(name).SetValue(boxed, value);
        }

        internal static float GetMember(object boxed, string name)
        {
            PropertyInfo property = boxed.GetType().GetProperty(name);
            return (float)(property != null ? property.GetValue(boxed, null) : boxed.GetType().GetField(name).GetValue(boxed));
        }

        [TestCaseSource("FloatMembers")]
        public void FloatMemberOwnsOneWordAndCarriesItsBits(Type type, string member, int word)
        {
            int words = System.Runtime.InteropServices.Marshal.SizeOf(type) / 4;
            int[] start = new int[words];
            for (int i = 0; i < words; ++i)
                start[i] = 0x01020300 + i; // every word its own pattern, including the unnamed ones
            foreach (int bits in s_Patterns)
            {
                object boxed = RecordWords.FromBoxed(type, start);
                Assert.AreEqual(start[word], RecordWords.Bits(GetMember(boxed, member)), "the getter reads word " + word);
                SetMember(boxed, member, RecordWords.Float(bits));
                int[] after = RecordWords.OfBoxed(boxed);
                for (int i = 0; i < words; ++i)
                    Assert.AreEqual(i == word ? bits : start[i], after[i], member + " = 0x" + bits.ToString("X8") + ", word " + i);
                Assert.AreEqual(bits, RecordWords.Bits(GetMember(boxed, member)));
            }
        }

        [TestCase(0, true, 1)]
        [TestCase(0x01020300, true, 0x01020301)]
        [TestCase(0x01020301, false, 0x01020300)]
        [TestCase(unchecked((int)0xFFFFFFFF), false, unchecked((int)0xFFFFFF00))]
        [TestCase(0x000000FE, true, 0x00000001)]
        public void FreeSpinWritesOnlyTheLowByte(int word, bool value, int expected)
        {
            int nan = 0x7FC00001;
            JointMotor motor = RecordWords.From<JointMotor>(RecordWords.Bits(2.5f), nan, word);
            motor.freeSpin = value;
            CollectionAssert.AreEqual(new[] { RecordWords.Bits(2.5f), nan, expected }, RecordWords.Of(motor));
        }

        [TestCase(0, false)]
        [TestCase(1, true)]
        [TestCase(2, true)]
        [TestCase(0xFF, true)]
        [TestCase(256, false)]
        [TestCase(0x01020300, false)]
        public void FreeSpinReadsOnlyTheLowByte(int word, bool expected)
        {
            Assert.AreEqual(expected, RecordWords.From<JointMotor>(0, 0, word).freeSpin);
        }

        [Test]
        public void SoftLimitWordsFollowTheFieldOrder()
        {
            SoftJointLimit limit = new SoftJointLimit();
            limit.limit = 10;
            limit.spring = 2;
            limit.damper = 3;
            limit.bounciness = 0.5f;
            CollectionAssert.AreEqual(new[] { RecordWords.Bits(10), RecordWords.Bits(0.5f), RecordWords.Bits(2), RecordWords.Bits(3) },
                                      RecordWords.Of(limit));
            limit.bouncyness = 0.4f;
            Assert.AreEqual(0.4f, limit.bounciness);
            Assert.AreEqual(RecordWords.Bits(0.4f), RecordWords.Of(limit)[1]);
        }

        [TestCase(JointDriveMode.None)]
        [TestCase(JointDriveMode.Position)]
        [TestCase(JointDriveMode.Velocity)]
        [TestCase(JointDriveMode.PositionAndVelocity)]
        public void DriveModeIsTheFirstWord(JointDriveMode mode)
        {
            JointDrive drive = RecordWords.From<JointDrive>(-1, 11, 12, 13);
            drive.mode = mode;
            CollectionAssert.AreEqual(new[] { (int)mode, 11, 12, 13 }, RecordWords.Of(drive));
            Assert.AreEqual((JointDriveMode)7, RecordWords.From<JointDrive>(7, 0, 0, 0).mode, "a stored word is answered as it is");
        }
    }
}
