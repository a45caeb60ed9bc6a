using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The constant-force component from scripts, stepped with the fixed behaviours as the player
    // loop steps it.
    [TestFixture]
    public class ConstantForceScriptTests : MadeObjectsFixture
    {
        private ConstantForce Pushed(string name, Quaternion rotation)
        {
            GameObject go = Make(name);
            go.transform.rotation = rotation;
            Rigidbody body = go.AddComponent<Rigidbody>();
            body.mass = 1;
            body.useGravity = false;
            return go.AddComponent<ConstantForce>();
        }

        private static int StepsPerSecond() { return Mathf.RoundToInt(1 / Time.fixedDeltaTime); }

        [Test]
        public void WorldForceOnOneKilogramGivesItsVelocityAfterOneSecond()
        {
            ConstantForce push = Pushed("World", Quaternion.identity);
            push.force = new Vector3(0, 10, 0);
            Assert.IsTrue(PhysicsComponentCalls.FixedStepsWithBehaviours(StepsPerSecond()));
            Vector3 velocity = push.GetComponent<Rigidbody>().velocity;
            Assert.AreEqual(0, velocity.x, 1e-3f);
            Assert.AreEqual(10, velocity.y, 1e-3f);
            Assert.AreEqual(0, velocity.z, 1e-3f);
        }

        [Test]
        public void RelativeForceTurnsWithTheBody()
        {
            ConstantForce push = Pushed("Turned", Quaternion.AngleAxis(90, Vector3.up));
            push.relativeForce = new Vector3(1, 0, 0);
            Assert.IsTrue(PhysicsComponentCalls.FixedStepsWithBehaviours(StepsPerSecond()));
            Vector3 velocity = push.GetComponent<Rigidbody>().velocity;
            Assert.AreEqual(0, velocity.x, 1e-3f);
            Assert.AreEqual(0, velocity.y, 1e-3f);
            Assert.AreEqual(-1, velocity.z, 1e-3f, "local x of a body turned 90 degrees about y is world -z");
        }

        [Test]
        public void EachVectorRoundTripsOnItsOwn()
        {
            ConstantForce push = Pushed("Vectors", Quaternion.identity);
            push.force = new Vector3(1, 2, 3);
            push.relativeForce = new Vector3(4, 5, 6);
            push.torque = new Vector3(7, 8, 9);
            push.relativeTorque = new Vector3(10, 11, 12);
            Assert.AreEqual(new Vector3(1, 2, 3), push.force);
            Assert.AreEqual(new Vector3(4, 5, 6), push.relativeForce);
            Assert.AreEqual(new Vector3(7, 8, 9), push.torque);
            Assert.AreEqual(new Vector3(10, 11, 12), push.relativeTorque);
        }
    }
}
