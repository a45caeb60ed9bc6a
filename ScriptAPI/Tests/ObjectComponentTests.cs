using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests.Objects
{
    public class NamedBehaviour : MonoBehaviour
    {
    }

    public class EnableLogged : MonoBehaviour
    {
        public static readonly List<string> Log = new List<string>();
        void OnEnable() { Log.Add("OnEnable"); }
        void OnDisable() { Log.Add("OnDisable"); }
    }

    [TestFixture]
    public class ObjectComponentTests : PlayerLoopFixture
    {
        private static void AssertRaises<T>(Action call, string message) where T : Exception
        {
            T raised = Assert.Throws<T>(() => call());
            Assert.AreEqual(message, raised.Message);
        }

        private static void AssertEngineError(Action call, string message)
        {
            AssertRaises<VorelException>(call, message);
        }

        [Test]
        public void TextOfHandles()
        {
            GameObject go = Make("holder");
            Assert.AreEqual("holder (VorelEngine.GameObject)", go.ToString());
            Assert.AreEqual("holder (VorelEngine.Transform)", go.transform.ToString());
            NamedBehaviour script = go.AddComponent<NamedBehaviour>();
            Assert.AreEqual("holder (VorelTests.Objects.NamedBehaviour)", script.ToString());
            GameObject dead = new GameObject("dead");
            Object.DestroyImmediate(dead);
            Assert.AreEqual("null", dead.ToString());
            Assert.AreEqual("null", new NamedBehaviour().ToString());
        }

        [Test]
        public void NameAndHideFlags()
        {
            GameObject go = Make("first");
            go.name = "second";
            Assert.AreEqual("second", go.name);
            Assert.AreEqual("second", go.transform.name);
            go.name = null;
            Assert.AreEqual("", go.name);
            // Only four bits are kept.
            go.hideFlags = 0x7f;
            Assert.AreEqual(15, go.hideFlags);
            go.hideFlags = 2;
            Assert.AreEqual(2, go.hideFlags);
            go.hideFlags = 0;
            GameObject dead = new GameObject("dead");
            Object.DestroyImmediate(dead);
            AssertRaises<NullReferenceException>(() => { string n = dead.name; }, "");
            AssertRaises<NullReferenceException>(() => dead.name = "x", "");
            AssertRaises<NullReferenceException>(() => { int f = dead.hideFlags; }, "");
        }

        [Test]
        public void InstantiateNamesAndPlaces()
        {
            GameObject source = Make("src");
            source.transform.position = new Vector3(1, 2, 3);
            NamedBehaviour script = source.AddComponent<NamedBehaviour>();

            GameObject copy = (GameObject)Object.Instantiate(source);
            m_Made.Add(copy);
            Assert.AreEqual("src(Clone)", copy.name);
            Assert.AreNotEqual(source.GetInstanceID(), copy.GetInstanceID());
            Assert.AreEqual(new Vector3(1, 2, 3), copy.transform.position);
            Assert.IsNotNull(copy.GetComponent<NamedBehaviour>());

            Quaternion turn = Quaternion.AngleAxis(90, Vector3.up);
            GameObject placed = (GameObject)Object.Instantiate(source, new Vector3(4, 5, 6), turn);
            m_Made.Add(placed);
            Assert.AreEqual(new Vector3(4, 5, 6), placed.transform.position);
            Assert.AreEqual(1.0f, Quaternion.Dot(turn, placed.transform.rotation), 1e-5f);

            // A component copy places its game object.
            NamedBehaviour scriptCopy = (NamedBehaviour)Object.Instantiate(script, new Vector3(7, 8, 9), Quaternion.identity);
            m_Made.Add(scriptCopy.gameObject);
            Assert.AreEqual(new Vector3(7, 8, 9), scriptCopy.transform.position);
            Assert.AreEqual("src(Clone)", scriptCopy.gameObject.name);
            Assert.AreEqual(new Vector3(1, 2, 3), source.transform.position);
        }

        [Test]
        public void InstantiateRefusesNullAndDeadBeforeCopying()
        {
            int before = Object.FindObjectsOfType(typeof(GameObject)).Length;
            AssertRaises<ArgumentException>(() => Object.Instantiate(null), "The object you want to instantiate is null.");
            AssertRaises<ArgumentException>(() => Object.Instantiate(null, Vector3.zero, Quaternion.identity),
                                            "The object you want to instantiate is null.");
            GameObject dead = new GameObject("dead");
            Object.DestroyImmediate(dead);
            AssertRaises<NullReferenceException>(() => Object.Instantiate(dead), "");
            AssertRaises<NullReferenceException>(() => Object.Instantiate(dead, Vector3.one, Quaternion.identity), "");
            Assert.AreEqual(before, Object.FindObjectsOfType(typeof(GameObject)).Length);
        }

        // Each typed property against the class ID it searches, and a class of the build that it
        // must find: the class itself for exact matches, a derived one where the class is abstract.
        public static readonly object[] TypedProperties =
        {
            new object[] { "rigidbody", 54, 54 }, new object[] { "rigidbody2D", 50, 50 },
            new object[] { "camera", 20, 20 }, new object[] { "light", 108, 108 },
            new object[] { "animation", 111, 111 }, new object[] { "constantForce", 75, 75 },
            new object[] { "renderer", 25, 23 }, new object[] { "audio", 82, 82 },
            new object[] { "guiText", 132, 132 }, new object[] { "networkView", 148, 148 },
            new object[] { "guiElement", 133, 132 }, new object[] { "guiTexture", 131, 131 },
            new object[] { "collider", 56, 65 }, new object[] { "collider2D", 53, 61 },
            new object[] { "hingeJoint", 59, 59 }, new object[] { "particleEmitter", 88, 15 },
            new object[] { "particleSystem", 198, 198 },
        };

        private static Component Typed(Component c, string property)
        {
            return (Component)typeof(Component).GetProperty(property).GetValue(c, null);
        }

        [TestCaseSource("TypedProperties")]
        public void TypedPropertyFindsItsClass(string property, int searched, int added)
        {
            GameObject go = Make("typed");
            Assert.IsNull(Typed(go.transform, property), "nothing added yet");
            Component made = SceneApiCalls.ClassExists(added) ? SceneApiCalls.AddEngineComponent(go, added) : null;
            if (made == null)
            {
                // A class this build cannot produce: the property answers null.
                Assert.IsNull(Typed(go.transform, property));
                return;
            }
            Component found = Typed(go.transform, property);
            Assert.AreEqual(made, found);
            Assert.AreEqual(added, SceneApiCalls.ClassIDOf(found));
        }

        // The table above only proves something for the classes this build makes: these must be among them.
        [TestCase(23, "renderer")]
        [TestCase(20, "camera")]
        public void TypedPropertiesOfTheBuiltClassesFind(int classID, string property)
        {
            GameObject go = Make("built");
            Component made = SceneApiCalls.AddEngineComponent(go, classID);
            Assert.IsNotNull(made, "class " + classID + " is made by this build");
            Assert.AreEqual(made, Typed(go.transform, property));
            Assert.AreEqual(made, typeof(GameObject).GetProperty(property).GetValue(go, null));
        }

        // The rendering properties answer their own script classes, through the game object and
        // through any of its components.
        [Test]
        public void RenderingPropertiesAreTyped()
        {
            GameObject go = Make("typed");
            Camera camera = go.AddComponent<Camera>();
            Light light = go.AddComponent<Light>();
            MeshRenderer meshRenderer = go.AddComponent<MeshRenderer>();
            GUIText text = go.AddComponent<GUIText>();
            var material = new Material(TestShaders.Lit);
            try
            {
                meshRenderer.sharedMaterial = material;
                text.text = "typed";
                foreach (Component through in new Component[] {go.transform, camera, text})
                {
                    string label = " through " + through.GetType().Name;
                    Assert.AreSame(camera, through.camera, "camera" + label);
                    Assert.AreSame(light, through.light, "light" + label);
                    Assert.AreSame(meshRenderer, through.renderer, "renderer" + label);
                    Assert.AreSame(text, through.guiText, "guiText" + label);
                    Assert.AreSame(text, through.guiElement, "guiElement" + label);
                    Assert.AreEqual(60, through.camera.fieldOfView, "camera" + label);
                    Assert.AreEqual(light.intensity, through.light.intensity, "light" + label);
                    Assert.AreSame(material, through.renderer.sharedMaterial, "renderer" + label);
                    Assert.AreEqual("typed", through.guiText.text, "guiText" + label);
                }
                go.camera.fieldOfView = 45;
                go.light.intensity = 0.25f;
                Assert.AreEqual(45, camera.fieldOfView);
                Assert.AreEqual(0.25f, light.intensity);
                Assert.AreSame(material, go.renderer.sharedMaterial);
                Assert.AreEqual("typed", go.guiText.text);
                Assert.IsNull(go.guiTexture, "no GUI texture");

                GameObject bare = Make("bare");
                Assert.IsNull(bare.camera);
                Assert.IsNull(bare.light);
                Assert.IsNull(bare.renderer);
                Assert.IsNull(bare.guiText);
                Assert.IsNull(bare.guiElement);
                Assert.IsNull(bare.transform.renderer);
                GUITexture picture = bare.AddComponent<GUITexture>();
                Assert.AreSame(picture, bare.guiTexture);
                Assert.AreSame(picture, bare.transform.guiElement);
            }
            finally
            {
                Object.DestroyImmediate(material);
            }
        }

        [Test]
        public void TransformIsTheExactClassAndFirstInTheList()
        {
            GameObject go = Make("t");
            NamedBehaviour script = go.AddComponent<NamedBehaviour>();
            Assert.AreEqual(go.transform, script.transform);
            Assert.AreEqual(typeof(Transform), script.transform.GetType());
            Assert.AreEqual(go, script.gameObject);
            Assert.IsNull(script.camera);
        }

        [Test]
        public void LooseComponentRaisesExceptForGameObjectAndActive()
        {
            Component loose = SceneApiCalls.MakeLooseComponent();
            try
            {
                const string notAttached = "The component is not attached to any game object!";
                Assert.IsNull(loose.gameObject);
                Assert.IsFalse(loose.active);
                var calls = new List<Action>
                {
                    () => { object t = loose.transform; }, () => { object r = loose.renderer; },
                    () => { object c = loose.camera; }, () => { object r = loose.rigidbody; },
                    () => loose.GetComponent(typeof(Transform)), () => loose.GetComponents(typeof(Transform)),
                    () => loose.GetComponents<Transform>(), () => loose.active = true,
                    () => { string t = loose.tag; }, () => loose.tag = "Player", () => loose.CompareTag("Player"),
                    () => loose.SendMessage("Ping"), () => loose.SendMessageUpwards("Ping"),
                    () => loose.BroadcastMessage("Ping"),
                };
                foreach (Action call in calls)
                    AssertEngineError(call, notAttached);
            }
            finally
            {
                SceneApiCalls.DeleteLooseComponent(loose);
            }
        }

        [Test]
        public void TagsByNameAndTheirErrors()
        {
            GameObject go = Make("tagged");
            Transform t = go.transform;
            Assert.AreEqual("Untagged", t.tag);
            t.tag = "Player";
            Assert.AreEqual("Player", t.tag);
            Assert.IsTrue(t.CompareTag("Player"));
            Assert.IsFalse(t.CompareTag("Respawn"));
            AssertEngineError(() => t.tag = "NoSuchTag", "Tag: NoSuchTag is not defined!");
            AssertEngineError(() => t.CompareTag("NoSuchTag"), "Tag: NoSuchTag is not defined!");
            Assert.AreEqual("Player", t.tag, "a refused tag keeps the old one");
            SceneApiCalls.SetRawTag(go, 30000);
            AssertEngineError(() => { string name = t.tag; }, "GameObject has undefined tag!");

            GameObject dead = new GameObject("dead");
            Transform deadTransform = dead.transform;
            Object.DestroyImmediate(dead);
            // The name is checked before the component.
            AssertEngineError(() => deadTransform.CompareTag("NoSuchTag"), "Tag: NoSuchTag is not defined!");
            AssertRaises<NullReferenceException>(() => deadTransform.CompareTag("Player"), "");
            AssertRaises<NullReferenceException>(() => { object r = deadTransform.renderer; }, "");
        }

        [Test]
        public void ComponentActiveFollowsTheHierarchy()
        {
            GameObject parent = Make("p");
            GameObject child = Make("c", parent);
            Assert.IsTrue(child.transform.active);
            parent.transform.active = false;
            Assert.IsFalse(child.transform.active);
            Assert.IsFalse(parent.activeSelf);
            parent.transform.active = true;
            Assert.IsTrue(child.transform.active);
        }

        [Test]
        public void EnabledSendsDisableAndEnable()
        {
            GameObject go = Make("b");
            EnableLogged logged = go.AddComponent<EnableLogged>();
            EnableLogged.Log.Clear();
            Assert.IsTrue(logged.enabled);
            logged.enabled = false;
            Assert.IsFalse(logged.enabled);
            logged.enabled = true;
            Assert.IsTrue(logged.enabled);
            Assert.AreEqual(new[] { "OnDisable", "OnEnable" }, EnableLogged.Log.ToArray());
            Object.DestroyImmediate(logged);
            AssertRaises<NullReferenceException>(() => logged.enabled = true, "");
            AssertRaises<NullReferenceException>(() => { bool e = logged.enabled; }, "");
        }

        [Test]
        public void FindObjectOfTypeCastsItsFirstResult()
        {
            NamedBehaviour made = Make("a").AddComponent<NamedBehaviour>();
            Assert.AreEqual(made, Object.FindObjectOfType<NamedBehaviour>());
            Assert.IsNull(Object.FindObjectOfType<NamedBehaviourSibling>());
            Assert.IsNull(Object.FindObjectOfType(typeof(EnableLogged)));
            // A type the engine cannot search: the call answers null, whose length raises.
            Make("b");
            Assert.Throws<NullReferenceException>(() => Object.FindObjectOfType<TransformSubclass>());
        }

        [Test]
        public void EqualityOfHandles()
        {
            GameObject a = Make("a");
            GameObject b = Make("b");
            GameObject gone1 = new GameObject("x");
            GameObject gone2 = new GameObject("y");
            Object.DestroyImmediate(gone1);
            Object.DestroyImmediate(gone2);
            Assert.IsTrue(a == a.transform.gameObject);
            Assert.IsFalse(a == b);
            Assert.IsTrue(a != b);
            Assert.IsTrue(gone1 == null);
            Assert.IsTrue(gone1 == gone2);
            Assert.IsFalse((bool)gone1);
            Assert.IsTrue((bool)a);
            Assert.IsTrue(gone1.Equals("text"));
            Assert.IsFalse(a.Equals("text"));
        }
    }

    public class TransformSubclass : Transform
    {
    }

    public class NamedBehaviourSibling : MonoBehaviour
    {
    }
}
