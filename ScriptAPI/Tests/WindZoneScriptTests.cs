using System;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The WindZone and Tree script classes over their native components.
    [TestFixture]
    public class WindZoneScriptTests : MadeObjectsFixture
    {
        private static readonly string[] kFloatSettings =
            { "radius", "windMain", "windTurbulence", "windPulseMagnitude", "windPulseFrequency" };

        private WindZone MakeZone(string name)
        {
            WindZone zone = Make(name).AddComponent<WindZone>();
            Assert.IsNotNull(zone);
            return zone;
        }

        private static PropertyInfo Setting(string name)
        {
            PropertyInfo p = typeof(WindZone).GetProperty(name);
            Assert.IsNotNull(p, name);
            return p;
        }

        [Test]
        public void ANewZoneHasTheDefaultSettingsAndIsListed()
        {
            WindZone zone = MakeZone("Defaults");
            Assert.AreEqual(WindZoneMode.Directional, zone.mode);
            Assert.AreEqual(20f, zone.radius);
            Assert.AreEqual(1f, zone.windMain);
            Assert.AreEqual(1f, zone.windTurbulence);
            Assert.AreEqual(0.5f, zone.windPulseMagnitude);
            Assert.AreEqual(0.01f, zone.windPulseFrequency);
            Assert.AreEqual(new[] { zone.GetInstanceID() }, WindCalls.ListedZones());
        }

        // Every value is stored as given, and the list stays as it was.
        [TestCase("radius", -3f)]
        [TestCase("radius", 0f)]
        [TestCase("windMain", -1e30f)]
        [TestCase("windMain", float.NaN)]
        [TestCase("windTurbulence", float.PositiveInfinity)]
        [TestCase("windPulseMagnitude", -0.5f)]
        [TestCase("windPulseFrequency", float.NegativeInfinity)]
        [TestCase("windPulseFrequency", 1e-40f)]
        public void AFloatSettingIsStoredAsGivenWithoutTouchingTheList(string name, float value)
        {
            WindZone a = MakeZone("A");
            WindZone b = MakeZone("B");
            int[] listed = WindCalls.ListedZones();
            Setting(name).SetValue(b, value, null);
            float read = (float)Setting(name).GetValue(b, null);
            if (float.IsNaN(value))
                Assert.IsTrue(float.IsNaN(read), name);
            else
                Assert.AreEqual(value, read, name);
            foreach (string other in kFloatSettings)
                if (other != name)
                    Assert.AreEqual(Setting(other).GetValue(a, null), Setting(other).GetValue(b, null), "only " + name + " changed");
            Assert.AreEqual(listed, WindCalls.ListedZones());
        }

        [TestCase(0)]
        [TestCase(1)]
        [TestCase(2)]
        [TestCase(-7)]
        public void TheModeIsStoredAsGiven(int mode)
        {
            WindZone zone = MakeZone("Mode");
            int[] listed = WindCalls.ListedZones();
            zone.mode = (WindZoneMode)mode;
            Assert.AreEqual(mode, (int)zone.mode);
            Assert.AreEqual(listed, WindCalls.ListedZones());
        }

        [Test]
        public void ModeTwoBlowsAsASphericalZone()
        {
            WindZone zone = MakeZone("Sphere");
            zone.transform.position = new Vector3(0, -0.5f, 0);
            zone.windPulseMagnitude = 0;
            zone.mode = (WindZoneMode)2;
            // Inside the box: falloff 1, towards the point a quarter of the height above the centre.
            Assert.AreEqual(new[] { 0f, 1f, 0f, 1f }, WindCalls.WindAt(0, 0, 0, 1, 1, 1));
        }

        [Test]
        public void ANonFiniteSettingDropsTheZonesShare()
        {
            WindZone steady = MakeZone("Steady");
            steady.windPulseMagnitude = 0;
            WindZone broken = MakeZone("Broken");
            broken.windPulseMagnitude = 0;
            Assert.AreEqual(new[] { 0f, 0f, 2f, 2f }, WindCalls.WindAt(0, 0, 0, 1, 1, 1));
            foreach (string name in kFloatSettings)
            {
                foreach (float bad in new[] { float.NaN, float.PositiveInfinity, float.NegativeInfinity })
                {
                    float saved = (float)Setting(name).GetValue(broken, null);
                    broken.mode = name == "radius" ? WindZoneMode.Spherical : WindZoneMode.Directional;
                    Setting(name).SetValue(broken, bad, null);
                    float[] wind = WindCalls.WindAt(0, 0, 0, 1, 1, 1);
                    foreach (float w in wind)
                        Assert.IsFalse(float.IsNaN(w) || float.IsInfinity(w), name + " = " + bad);
                    Setting(name).SetValue(broken, saved, null);
                }
            }
        }

        [Test]
        public void GetComponentFindsTheNativeZone()
        {
            GameObject go = Make("Finder");
            WindZone added = go.AddComponent<WindZone>();
            Assert.AreEqual(added, go.GetComponent<WindZone>());
            Assert.AreEqual(added.GetInstanceID(), go.GetComponent(typeof(WindZone)).GetInstanceID());
            GameObject made = new GameObject("Made", typeof(WindZone));
            try
            {
                WindZone zone = made.GetComponent<WindZone>();
                Assert.IsNotNull(zone);
                Assert.AreEqual(20f, zone.radius);
                CollectionAssert.Contains(WindCalls.ListedZones(), zone.GetInstanceID());
            }
            finally
            {
                Object.DestroyImmediate(made);
            }
        }

        [Test]
        public void DestroyingTheGameObjectTakesTheZoneOffTheList()
        {
            WindZone zone = MakeZone("Gone");
            int id = zone.GetInstanceID();
            Object.DestroyImmediate(zone.gameObject);
            CollectionAssert.DoesNotContain(WindCalls.ListedZones(), id);
        }

        // The twelve calls through a handle that is no live wind zone (called directly: reflection
        // would check the handle's class itself).
        private static void ExpectEveryCallRaises(WindZone zone, bool emptyMessage, string what)
        {
            var calls = new TestDelegate[]
            {
                () => { var v = zone.mode; }, () => zone.mode = WindZoneMode.Spherical,
                () => { var v = zone.radius; }, () => zone.radius = 1,
                () => { var v = zone.windMain; }, () => zone.windMain = 1,
                () => { var v = zone.windTurbulence; }, () => zone.windTurbulence = 1,
                () => { var v = zone.windPulseMagnitude; }, () => zone.windPulseMagnitude = 1,
                () => { var v = zone.windPulseFrequency; }, () => zone.windPulseFrequency = 1,
            };
            for (int i = 0; i < calls.Length; ++i)
            {
                NullReferenceException e = Assert.Throws<NullReferenceException>(calls[i], what + ": call " + i);
                if (emptyMessage)
                    Assert.AreEqual("", e.Message, what + ": call " + i);
            }
        }

        [Test]
        public void AHandleThatIsNoLiveZoneRaises()
        {
            // A destroyed zone.
            WindZone gone = MakeZone("Destroyed");
            Object.DestroyImmediate(gone);
            ExpectEveryCallRaises(gone, true, "destroyed");
            // A handle made by new, of no native object (instance ID 0).
            ExpectEveryCallRaises(new WindZone(), true, "instance ID 0");
            // A live object of another class seen as a wind zone.
            ExpectEveryCallRaises(ToWindZone(Make("Other").transform), true, "a transform");
            // A null reference: the runtime's own check.
            ExpectEveryCallRaises(null, false, "null");
        }

        [Test]
        public void ATreeHoldsNoData()
        {
            GameObject go = Make("Tree");
            Tree tree = go.AddComponent<Tree>();
            Assert.IsNotNull(tree);
            Assert.AreEqual(tree, go.GetComponent<Tree>());
            Assert.IsNull(tree.data);
            GUISkin skin = ScriptableObject.CreateInstance<GUISkin>();
            try
            {
                tree.data = skin;
                Assert.IsNull(tree.data, "a set keeps nothing");
                tree.data = null;
                Assert.IsNull(tree.data);
            }
            finally
            {
                Object.DestroyImmediate(skin);
            }
            Object.DestroyImmediate(tree);
            Assert.AreEqual("", Assert.Throws<NullReferenceException>(() => { var d = tree.data; }).Message);
            Assert.AreEqual("", Assert.Throws<NullReferenceException>(() => tree.data = null).Message);
        }

        // Two views of one reference: a handle of another class typed as a wind zone, as code without
        // the compiler's type checks can pass it.
        [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Explicit)]
        private struct HandlePun
        {
            [System.Runtime.InteropServices.FieldOffset(0)] public Object other;
            [System.Runtime.InteropServices.FieldOffset(0)] public WindZone zone;
        }

        private static WindZone ToWindZone(Object other)
        {
            var pun = new HandlePun();
            pun.other = other;
            return pun.zone;
        }
    }
}
