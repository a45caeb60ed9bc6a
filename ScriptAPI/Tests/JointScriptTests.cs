using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Destroys its own joint when told the joint broke.
    public class JointDestroyer : MonoBehaviour
    {
        public int breaks;
        private void OnJointBreak(float impulse)
        {
            ++breaks;
            Object.Destroy(GetComponent<HingeJoint>());
        }
    }

    // The joint records and components from scripts, over the real kit.
    [TestFixture]
    public class JointScriptTests
    {
        private readonly List<GameObject> m_Made = new List<GameObject>();

        [TearDown]
        public void DestroyMade()
        {
            foreach (GameObject go in m_Made)
                if (go != null)
                    Object.DestroyImmediate(go);
            m_Made.Clear();
        }

        private GameObject Make(string name)
        {
            GameObject go = new GameObject(name);
            m_Made.Add(go);
            return go;
        }

        [Test]
        public void RecordAccessorsKeepTheWordsTheyDoNotName()
        {
            JointMotor motor = new JointMotor();
            motor.freeSpin = true;
            Assert.IsTrue(motor.freeSpin);
            motor.freeSpin = false;
            Assert.IsFalse(motor.freeSpin);

            SoftJointLimit limit = new SoftJointLimit();
            limit.bouncyness = 0.4f;
            Assert.AreEqual(0.4f, limit.bounciness);

            HingeJoint hinge = Make("Hinge").AddComponent<HingeJoint>();
            Assert.IsNotNull(hinge.GetComponent<Rigidbody>(), "the required body comes first");
            JointLimits limits = hinge.limits;
            limits.min = -20;
            limits.max = 35;
            hinge.limits = limits;
            hinge.useLimits = true;
            Assert.AreEqual(-20, hinge.limits.min);
            Assert.AreEqual(35, hinge.limits.max);
            Assert.IsTrue(hinge.useLimits);

            JointSpring spring = new JointSpring();
            spring.spring = 3;
            spring.targetPosition = 10;
            hinge.spring = spring;
            Assert.AreEqual(10, hinge.spring.targetPosition);
            hinge.breakForce = float.PositiveInfinity;
            Assert.AreEqual(float.PositiveInfinity, hinge.breakForce);
        }

        [Test]
        public void ConfigurableAndCharacterJointSettingsRoundTrip()
        {
            ConfigurableJoint joint = Make("Configurable").AddComponent<ConfigurableJoint>();
            joint.xMotion = ConfigurableJointMotion.Locked;
            joint.angularZMotion = ConfigurableJointMotion.Limited;
            JointDrive drive = new JointDrive();
            drive.mode = JointDriveMode.Position;
            drive.positionSpring = 100;
            drive.maximumForce = 50;
            joint.xDrive = drive;
            joint.rotationDriveMode = RotationDriveMode.Slerp;
            joint.swapBodies = true;
            Assert.AreEqual(ConfigurableJointMotion.Locked, joint.xMotion);
            Assert.AreEqual(ConfigurableJointMotion.Free, joint.yMotion);
            Assert.AreEqual(JointDriveMode.Position, joint.xDrive.mode);
            Assert.AreEqual(100, joint.xDrive.positionSpring);
            Assert.AreEqual(RotationDriveMode.Slerp, joint.rotationDriveMode);
            Assert.IsTrue(joint.swapBodies);

            CharacterJoint character = Make("Character").AddComponent<CharacterJoint>();
            Assert.AreEqual(-20, character.lowTwistLimit.limit);
            Assert.AreEqual(50, character.rotationDrive.positionSpring);
            character.targetRotation = new Quaternion(0, 0, 0, 0);
            Assert.AreEqual(new Quaternion(0, 0, 0, 1), character.targetRotation);

            ConstantForce push = Make("Pushed").AddComponent<ConstantForce>();
            push.relativeTorque = new Vector3(1, 2, 3);
            Assert.AreEqual(new Vector3(1, 2, 3), push.relativeTorque);
            Object.DestroyImmediate(push);
            Assert.Throws<NullReferenceException>(() => { Vector3 f = push.force; });
        }

        [Test]
        public void ScriptThatDestroysTheBrokenJointDestroysItOnce()
        {
            GameObject go = Make("Crate");
            HingeJoint hinge = go.AddComponent<HingeJoint>();
            hinge.GetComponent<Rigidbody>().mass = 10;
            hinge.breakForce = 1;
            JointDestroyer destroyer = go.AddComponent<JointDestroyer>();
            Assert.IsTrue(RigidbodyCalls.FixedSteps(3));
            Assert.AreEqual(1, destroyer.breaks);
            Assert.IsTrue(hinge == null);
            Assert.Throws<NullReferenceException>(() => { float a = hinge.angle; });
        }
    }
}
