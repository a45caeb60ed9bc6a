using System;
using System.Collections.Generic;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Keeps every hit it receives and forces a collection inside the message.
    public class ControllerHitReceiver : MonoBehaviour
    {
        public readonly List<ControllerColliderHit> Hits = new List<ControllerColliderHit>();

        private void OnControllerColliderHit(ControllerColliderHit hit)
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Hits.Add(hit);
        }
    }

    // The character controller, the wheel and the ray collider from scripts, over the real kit.
    [TestFixture]
    public class CharacterControllerScriptTests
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

        private GameObject Make(string name, Vector3 position)
        {
            GameObject go = new GameObject(name);
            m_Made.Add(go);
            go.transform.position = position;
            return go;
        }

        private static object Field(object record, string name)
        {
            FieldInfo field = record.GetType().GetField(name, BindingFlags.NonPublic | BindingFlags.Instance);
            Assert.IsNotNull(field, name);
            return field.GetValue(record);
        }

        [Test]
        public void EachTouchedColliderArrivesFilledAndSurvivesACollection()
        {
            BoxCollider floor = Make("Floor", new Vector3(0, -0.5f, 0)).AddComponent<BoxCollider>();
            floor.size = new Vector3(20, 1, 20);
            BoxCollider wall = Make("Wall", new Vector3(0.45f, 1, 0)).AddComponent<BoxCollider>();
            wall.size = new Vector3(0.1f, 2, 4);
            GameObject character = Make("Character", new Vector3(0, 1.08f, 0));
            CharacterController controller = character.AddComponent<CharacterController>();
            controller.radius = 0.3f;
            ControllerHitReceiver receiver = character.AddComponent<ControllerHitReceiver>();

            CollisionFlags flags = controller.Move(new Vector3(0.2f, -0.05f, 0));

            Assert.AreEqual(CollisionFlags.Sides | CollisionFlags.Below, flags);
            Assert.IsTrue(controller.isGrounded);
            Assert.AreEqual(2, receiver.Hits.Count);
            ControllerColliderHit first = receiver.Hits[0];
            Assert.AreSame(controller, Field(first, "m_Controller"));
            Assert.AreSame(wall, Field(first, "m_Collider"));
            Assert.AreEqual(-1f, ((Vector3)Field(first, "m_Normal")).x, 1e-3f);
            Assert.AreEqual(0.4f, ((Vector3)Field(first, "m_Point")).x, 1e-3f);
            Assert.AreEqual(1f, ((Vector3)Field(first, "m_MoveDirection")).x, 1e-5f);
            Assert.AreEqual(0.2f, (float)Field(first, "m_MoveLength"), 1e-5f);
            Assert.AreEqual(0, (int)Field(first, "m_Push"));
            Assert.AreSame(floor, Field(receiver.Hits[1], "m_Collider"));
            GC.Collect();
            Assert.AreEqual("Wall", ((Collider)Field(first, "m_Collider")).gameObject.name);
        }

        [Test]
        public void WithoutAShapeAMoveDoesNothing()
        {
            GameObject character = Make("Character", new Vector3(0, 5, 0));
            CharacterController controller = character.AddComponent<CharacterController>();
            controller.enabled = false;
            Assert.AreEqual(CollisionFlags.None, controller.Move(new Vector3(1, 0, 0)));
            Assert.AreEqual(new Vector3(0, 5, 0), character.transform.position);
        }

        [Test]
        public void AWheelInTheAirHasNoGroundHit()
        {
            GameObject car = Make("Car", new Vector3(0, 50, 0));
            car.AddComponent<Rigidbody>();
            WheelCollider wheel = car.AddComponent<WheelCollider>();
            WheelHit hit;
            Assert.IsFalse(wheel.GetGroundHit(out hit));
            Assert.IsNull(Field(hit, "m_Collider"));
            Assert.IsFalse(wheel.isGrounded);
            wheel.steerAngle = 90;
            Assert.AreEqual(90f, wheel.steerAngle, 1e-4f);
            wheel.motorTorque = float.NaN;
            Assert.AreEqual(0f, wheel.motorTorque);
        }

        [Test]
        public void TheRayColliderKeepsItsLength()
        {
            RaycastCollider ray = Make("Ray", Vector3.zero).AddComponent<RaycastCollider>();
            ray.length = 3;
            Assert.AreEqual(3f, ray.length);
        }
    }
}
