using System;
using System.Collections.Generic;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Keeps every controller hit it is given; at the first can destroy its own game object (after
    // the frame) or disable the controller.
    public class ControllerHitKeeper : MonoBehaviour
    {
        public readonly List<ControllerColliderHit> hits = new List<ControllerColliderHit>();
        public bool destroyOnHit;
        public bool disableOnHit;

        private void OnControllerColliderHit(ControllerColliderHit hit)
        {
            hits.Add(hit);
            if (destroyOnHit)
                Object.Destroy(gameObject);
            if (disableOnHit)
                hit.controller.enabled = false;
        }
    }

    // The character controller's, the wheel's and the ray collider's script members over the real
    // kit: a controller on a floor in front of a wall, a wheel on a body over a floor. Frames are
    // 0.02 s long.
    [TestFixture]
    public class ControllerAndWheelMemberTests
    {
        private const float kFrame = 0.02f;
        private readonly List<GameObject> m_Made = new List<GameObject>();

        [TearDown]
        public void DestroyMade()
        {
            foreach (GameObject go in m_Made)
                if (go != null)
                    Object.DestroyImmediate(go);
            m_Made.Clear();
        }

        private GameObject Make(string name, Vector3 position)
        {
            GameObject go = new GameObject(name);
            m_Made.Add(go);
            go.transform.position = position;
            return go;
        }

        private BoxCollider Box(string name, Vector3 position, Vector3 size)
        {
            BoxCollider box = Make(name, position).AddComponent<BoxCollider>();
            box.size = size;
            return box;
        }

        // A floor with its top at y = 0 and a wall whose face is at z = 2; the controller (radius
        // 0.5, height 2) stands on the floor at z = 0.
        private CharacterController ControllerScene(float x, out BoxCollider wall)
        {
            Box("Floor", new Vector3(x, -0.5f, 0), new Vector3(20, 1, 20));
            wall = Box("Wall", new Vector3(x, 2, 2.5f), new Vector3(20, 4, 1));
            CharacterController controller = Make("Controller", new Vector3(x, 1.08f, 0)).AddComponent<CharacterController>();
            RigidbodyCalls.AdvanceFrame(kFrame);
            controller.Move(new Vector3(0, -0.1f, 0));
            return controller;
        }

        [Test]
        public void AMoveIntoAWallDeliversAHitOfTheWholeMoveWithItsPushFlag()
        {
            BoxCollider wall;
            CharacterController controller = ControllerScene(200, out wall);
            ControllerHitKeeper keeper = controller.gameObject.AddComponent<ControllerHitKeeper>();
            RigidbodyCalls.AdvanceFrame(kFrame);
            controller.Move(new Vector3(0, 0, 2));
            ControllerColliderHit hit = keeper.hits.Find(h => h.collider == wall);
            Assert.IsNotNull(hit, "no hit of the wall among " + keeper.hits.Count);
            Assert.AreSame(controller, hit.controller);
            Assert.AreSame(wall, hit.collider);
            Assert.Less(hit.normal.z, -0.9f);
            Assert.AreEqual(2, hit.point.z, 0.05f);
            Assert.AreEqual(0, hit.moveDirection.x, 1e-5f);
            Assert.AreEqual(0, hit.moveDirection.y, 1e-5f);
            Assert.AreEqual(1, hit.moveDirection.z, 1e-5f);
            Assert.AreEqual(2, hit.moveLength, 2e-4f);
            Assert.IsNull(hit.rigidbody);
            Assert.AreSame(wall.gameObject, hit.gameObject);
            Assert.AreSame(wall.transform, hit.transform);
            Assert.Less(controller.transform.position.z, 2 - 0.5f + 1e-3f);

            FieldInfo push = typeof(ControllerColliderHit).GetField("m_Push", BindingFlags.NonPublic | BindingFlags.Instance);
            Assert.IsFalse(hit.push);
            Assert.AreEqual(0, push.GetValue(hit));
            hit.push = true;
            Assert.IsTrue(hit.push);
            Assert.AreEqual(1, push.GetValue(hit));
            hit.push = false;
            Assert.AreEqual(0, push.GetValue(hit));
        }

        [Test]
        public void TheDerivedGettersOfAHitWithoutAColliderRaise()
        {
            ControllerColliderHit hit = new ControllerColliderHit();
            Assert.IsNull(hit.collider);
            Assert.Throws<NullReferenceException>(() => { Rigidbody r = hit.rigidbody; });
            Assert.Throws<NullReferenceException>(() => { GameObject g = hit.gameObject; });
            Assert.Throws<NullReferenceException>(() => { Transform t = hit.transform; });
        }

        [Test]
        public void AHitOnABodysChildColliderAnswersTheBody()
        {
            BoxCollider wall;
            CharacterController controller = ControllerScene(220, out wall);
            GameObject root = Make("Crate", new Vector3(220, 1, 1.5f));
            Rigidbody body = root.AddComponent<Rigidbody>();
            body.isKinematic = true;
            GameObject child = Make("CrateSide", new Vector3(220, 1, 1.5f));
            child.transform.parent = root.transform;
            BoxCollider side = child.AddComponent<BoxCollider>();
            ControllerHitKeeper keeper = controller.gameObject.AddComponent<ControllerHitKeeper>();
            RigidbodyCalls.AdvanceFrame(kFrame);
            controller.Move(new Vector3(0, 0, 1));
            ControllerColliderHit hit = keeper.hits.Find(h => h.collider == side);
            Assert.IsNotNull(hit, "no hit of the crate among " + keeper.hits.Count);
            Assert.AreSame(body, hit.rigidbody);
            Assert.AreSame(child, hit.gameObject);
            Assert.AreSame(child.transform, hit.transform);
        }

        private Vector3 AfterSimpleMoves(float x, Vector3 speed, out bool grounded)
        {
            BoxCollider wall;
            CharacterController controller = ControllerScene(x, out wall);
            grounded = true;
            for (int frame = 0; frame < 20; ++frame)
            {
                RigidbodyCalls.AdvanceFrame(kFrame);
                grounded &= controller.SimpleMove(speed);
            }
            return controller.transform.position - new Vector3(x, 0, 0);
        }

        [Test]
        public void SimpleMoveIgnoresTheVerticalSpeed()
        {
            bool groundedUp, groundedLevel;
            Vector3 up = AfterSimpleMoves(240, new Vector3(1, 10, 0), out groundedUp);
            Vector3 level = AfterSimpleMoves(260, new Vector3(1, 0, 0), out groundedLevel);
            Assert.IsTrue(groundedUp);
            Assert.IsTrue(groundedLevel);
            Assert.AreEqual(20 * kFrame, level.x, 1e-3f);
            Assert.AreEqual(level.x, up.x, 1e-4f * level.x);
            Assert.AreEqual(level.y, up.y, 1e-4f * level.y);
            Assert.AreEqual(level.z, up.z, 1e-5f);
        }

        [Test]
        public void StandingSetsTheBelowFlagAndCentreAndVelocityReadBack()
        {
            BoxCollider wall;
            CharacterController controller = ControllerScene(280, out wall);
            RigidbodyCalls.AdvanceFrame(kFrame);
            CollisionFlags flags = controller.Move(new Vector3(0, -0.1f, 0));
            Assert.AreEqual(CollisionFlags.Below, flags & CollisionFlags.Below);
            Assert.IsTrue(controller.isGrounded);
            Assert.AreEqual(flags, controller.collisionFlags);

            RigidbodyCalls.AdvanceFrame(kFrame);
            Vector3 before = controller.transform.position;
            controller.Move(new Vector3(0.1f, 0, -0.05f));
            Vector3 moved = controller.transform.position - before;
            Assert.AreEqual(0.1f, moved.x, 1e-4f);
            Vector3 velocity = controller.velocity;
            Assert.AreEqual(moved.x / kFrame, velocity.x, 1e-3f);
            Assert.AreEqual(moved.z / kFrame, velocity.z, 1e-3f);

            controller.center = new Vector3(0, 0.25f, 0.5f);
            Assert.AreEqual(new Vector3(0, 0.25f, 0.5f), controller.center);
        }

        // A move that touches the floor and the wall. Destroying the game object waits for the end
        // of the frame and ends nothing; disabling the controller ends the move at once.
        [TestCase(false, 2, true)]
        [TestCase(true, 1, false)]
        public void AReceiverThatEndsTheControllerStopsTheMoveAndTheCallReturns(bool disable, int hits, bool moved)
        {
            BoxCollider wall;
            CharacterController controller = ControllerScene(300, out wall);
            ControllerHitKeeper keeper = controller.gameObject.AddComponent<ControllerHitKeeper>();
            keeper.destroyOnHit = !disable;
            keeper.disableOnHit = disable;
            Vector3 before = controller.transform.position;
            RigidbodyCalls.AdvanceFrame(kFrame);
            CollisionFlags flags = controller.Move(new Vector3(0, -0.5f, 2));
            Assert.AreEqual(hits, keeper.hits.Count);
            Assert.AreEqual(moved, controller.transform.position != before);
            if (moved)
                Assert.AreEqual(CollisionFlags.Sides | CollisionFlags.Below, flags);
        }

        // A 1 kg body on one wheel (radius 1, travel 0.1) come to rest on a floor whose top is at
        // y = 0.
        private WheelCollider WheelScene(float x, out BoxCollider floor, out Rigidbody body)
        {
            floor = Box("WheelFloor", new Vector3(x, -0.5f, 0), new Vector3(10, 1, 10));
            GameObject car = Make("WheelBody", new Vector3(x, 1.05f, 0));
            body = car.AddComponent<Rigidbody>();
            body.mass = 1;
            WheelCollider wheel = car.AddComponent<WheelCollider>();
            wheel.suspensionSpring = new JointSpring {spring = 200, damper = 20, targetPosition = 0};
            Assert.IsTrue(RigidbodyCalls.FixedSteps(25));
            return wheel;
        }

        [Test]
        public void FrictionCurvesAndTheSpringRoundTripValueByValue()
        {
            BoxCollider floor;
            Rigidbody body;
            WheelCollider wheel = WheelScene(320, out floor, out body);
            foreach (bool forward in new[] {true, false})
            {
                WheelFrictionCurve before = forward ? wheel.forwardFriction : wheel.sidewaysFriction;
                WheelFrictionCurve changed = before;
                changed.stiffnessFactor = 2;
                if (forward)
                    wheel.forwardFriction = changed;
                else
                    wheel.sidewaysFriction = changed;
                WheelFrictionCurve after = forward ? wheel.forwardFriction : wheel.sidewaysFriction;
                string which = forward ? "forward" : "sideways";
                Assert.AreEqual(2, after.stiffnessFactor, which);
                Assert.AreEqual(before.extremumSlip, after.extremumSlip, which);
                Assert.AreEqual(before.extremumValue, after.extremumValue, which);
                Assert.AreEqual(before.asymptoteSlip, after.asymptoteSlip, which);
                Assert.AreEqual(before.asymptoteValue, after.asymptoteValue, which);
                Assert.Greater(after.extremumValue, 0, which);
            }
            Assert.AreEqual(2, wheel.forwardFriction.stiffnessFactor, "the sideways curve is its own");

            JointSpring spring = new JointSpring {spring = 1234, damper = 56, targetPosition = 0.25f};
            wheel.suspensionSpring = spring;
            JointSpring read = wheel.suspensionSpring;
            Assert.AreEqual(spring.spring, read.spring);
            Assert.AreEqual(spring.damper, read.damper);
            Assert.AreEqual(spring.targetPosition, read.targetPosition);
            wheel.center = new Vector3(0.5f, -0.25f, 1);
            Assert.AreEqual(new Vector3(0.5f, -0.25f, 1), wheel.center);
        }

        [Test]
        public void TheGroundHitNamesTheFloorAndLeavesTheRecordAloneInTheAir()
        {
            BoxCollider floor;
            Rigidbody body;
            WheelCollider wheel = WheelScene(340, out floor, out body);
            WheelHit hit;
            Assert.IsTrue(wheel.GetGroundHit(out hit));
            Assert.AreSame(floor, hit.collider);
            Assert.AreEqual(1, hit.normal.y, 1e-4f);
            Assert.AreEqual(0, hit.point.y, 1e-3f);

            body.position = new Vector3(340, 50, 0);
            body.velocity = Vector3.zero;
            Assert.IsTrue(RigidbodyCalls.FixedSteps(1));
            Vector3 sevens = new Vector3(7, 7, 7);
            hit.point = sevens;
            hit.normal = sevens;
            hit.forwardDir = sevens;
            hit.sidewaysDir = sevens;
            hit.force = 7;
            hit.forwardSlip = 7;
            hit.sidewaysSlip = 7;
            hit.collider = floor;
            Assert.IsFalse(wheel.GetGroundHit(out hit));
            Assert.AreEqual(sevens, hit.point);
            Assert.AreEqual(sevens, hit.normal);
            Assert.AreEqual(sevens, hit.forwardDir);
            Assert.AreEqual(sevens, hit.sidewaysDir);
            Assert.AreEqual(7, hit.force);
            Assert.AreEqual(7, hit.forwardSlip);
            Assert.AreEqual(7, hit.sidewaysSlip);
            Assert.AreSame(floor, hit.collider);

            Object.DestroyImmediate(wheel);
            Assert.Throws<NullReferenceException>(() => wheel.GetGroundHit(out hit));
            Assert.Throws<NullReferenceException>(() => { WheelFrictionCurve c = wheel.forwardFriction; });
            Assert.Throws<NullReferenceException>(() => wheel.suspensionSpring = new JointSpring());
        }

        [Test]
        public void TheRayColliderCentreRoundTrips()
        {
            RaycastCollider ray = Make("RayCentre", new Vector3(360, 0, 0)).AddComponent<RaycastCollider>();
            ray.center = new Vector3(0.5f, 1, -2);
            Assert.AreEqual(new Vector3(0.5f, 1, -2), ray.center);
        }

        [Test]
        public void DestroyedControllersRaiseNullReference()
        {
            CharacterController controller = Make("Gone", new Vector3(380, 0, 0)).AddComponent<CharacterController>();
            Object.DestroyImmediate(controller);
            Assert.Throws<NullReferenceException>(() => controller.Move(Vector3.forward));
            Assert.Throws<NullReferenceException>(() => controller.SimpleMove(Vector3.forward));
            Assert.Throws<NullReferenceException>(() => { Vector3 v = controller.velocity; });
            Assert.Throws<NullReferenceException>(() => controller.center = Vector3.zero);
        }
    }
}
