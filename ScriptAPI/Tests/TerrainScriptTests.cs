using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The Terrain script component over its native terrain, and the terrain data's user calls.
    [TestFixture]
    public class TerrainScriptTests
    {
        private readonly List<Object> m_Made = new List<Object>();

        private static object CallPrivate(string name, params object[] arguments)
        {
            MethodInfo method = typeof(Terrain).GetMethod(name, BindingFlags.NonPublic | BindingFlags.Static);
            Assert.IsNotNull(method, name);
            try
            {
                return method.Invoke(null, arguments);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        private Terrain MakeTerrain(string name = "Script Terrain")
        {
            GameObject go = new GameObject(name);
            m_Made.Add(go);
            Terrain terrain = go.AddComponent<Terrain>();
            Assert.IsNotNull(terrain);
            return terrain;
        }

        private TerrainData MakeData()
        {
            TerrainData data = new TerrainData();
            m_Made.Add(data);
            return data;
        }

        [TearDown]
        public void DestroyMade()
        {
            foreach (Object o in m_Made)
                if (o != null)
                    Object.DestroyImmediate(o);
            m_Made.Clear();
        }

        [Test]
        public void ANewTerrainReportsTheDefaultSettings()
        {
            Terrain t = MakeTerrain();
            Assert.AreEqual(5000f, t.treeDistance);
            Assert.AreEqual(50f, t.treeBillboardDistance);
            Assert.AreEqual(5f, t.treeCrossFadeLength);
            Assert.AreEqual(50, t.treeMaximumFullLODCount);
            Assert.AreEqual(80f, t.detailObjectDistance);
            Assert.AreEqual(1f, t.detailObjectDensity);
            Assert.AreEqual(5f, t.heightmapPixelError);
            Assert.AreEqual(1000f, t.basemapDistance);
            Assert.AreEqual(0, t.heightmapMaximumLOD);
            Assert.AreEqual(-1, t.lightmapIndex);
            Assert.AreEqual(1024, t.lightmapSize);
            Assert.IsTrue(t.castShadows);
            Assert.IsTrue(t.drawTreesAndFoliage);
            Assert.AreEqual(7, t.editorRenderFlags);
            Assert.AreNotEqual(IntPtr.Zero, t.InstanceObject);
        }

        // A setting changed natively behind the component is pushed back the next time it is read.
        [TestCase("TreeDistance", "treeDistance", 5000f, 12f)]
        [TestCase("DetailObjectDistance", "detailObjectDistance", 80f, 3f)]
        [TestCase("HeightmapPixelError", "heightmapPixelError", 5f, 40f)]
        [TestCase("BasemapDistance", "basemapDistance", 1000f, 0f)]
        [TestCase("TreeMaximumFullLODCount", "treeMaximumFullLODCount", 50, 7)]
        [TestCase("LightmapIndex", "lightmapIndex", -1, 3)]
        [TestCase("CastShadows", "castShadows", true, false)]
        public void ASettingChangedNativelyIsPushedBackWhenRead(string call, string property, object field, object native)
        {
            Terrain t = MakeTerrain();
            IntPtr instance = t.InstanceObject;
            CallPrivate("Internal_Set" + call, instance, native);
            Assert.AreEqual(native, CallPrivate("Internal_Get" + call, instance));
            object read = typeof(Terrain).GetProperty(property).GetValue(t, null);
            Assert.AreEqual(field, read);
            Assert.AreEqual(field, CallPrivate("Internal_Get" + call, instance));
        }

        [Test]
        public void SettingsWrittenFromScriptReachTheNativeTerrain()
        {
            Terrain t = MakeTerrain();
            t.treeDistance = 321f;
            t.detailObjectDensity = 2f; // the native side clamps
            Assert.AreEqual(321f, CallPrivate("Internal_GetTreeDistance", t.InstanceObject));
            Assert.AreEqual(1f, CallPrivate("Internal_GetDetailObjectDensity", t.InstanceObject));
        }

        [Test]
        public void ShiftLightmapIndexAddsTheOffset()
        {
            Terrain t = MakeTerrain();
            t.ShiftLightmapIndex(3);
            Assert.AreEqual(2, t.lightmapIndex);
            Assert.AreEqual(2, CallPrivate("Internal_GetLightmapIndex", t.InstanceObject));
        }

        [Test]
        public void SetNeighborsPassesZeroForTheMissingOnes()
        {
            Terrain t = MakeTerrain("A"), top = MakeTerrain("B");
            t.SetNeighbors(null, top, null, null);
            IntPtr left, up, right, bottom;
            TerrainCalls.GetNeighbors(t.InstanceObject, out left, out up, out right, out bottom);
            Assert.AreEqual(IntPtr.Zero, left);
            Assert.AreEqual(top.InstanceObject, up);
            Assert.AreEqual(IntPtr.Zero, right);
            Assert.AreEqual(IntPtr.Zero, bottom);
        }

        [Test]
        public void TheLightmapSizeCannotBeSetAndNullTerrainDataStoresZero()
        {
            Terrain t = MakeTerrain();
            IntPtr instance = t.InstanceObject;
            CallPrivate("Internal_SetLightmapSize", instance, 4096);
            Assert.AreEqual(1024, CallPrivate("Internal_GetLightmapSize", instance));
            TerrainData data = MakeData();
            t.terrainData = data;
            Assert.AreEqual(data.GetInstanceID(), TerrainCalls.GetTerrainDataID(instance));
            Assert.AreSame(data, CallPrivate("Internal_GetTerrainData", instance));
            CallPrivate("Internal_SetTerrainData", instance, null);
            Assert.AreEqual(0, TerrainCalls.GetTerrainDataID(instance));
            Assert.IsNull(CallPrivate("Internal_GetTerrainData", instance));
        }

        [Test]
        public void ActiveTerrainsFollowEnablingAndDisabling()
        {
            Assert.IsNotNull(Terrain.activeTerrains);
            Assert.AreEqual(0, Terrain.activeTerrains.Length);
            Assert.IsNull(Terrain.activeTerrain);
            Terrain a = MakeTerrain("A"), b = MakeTerrain("B");
            Assert.AreSame(b, Terrain.activeTerrain);
            CollectionAssert.AreEqual(new[] { a, b }, Terrain.activeTerrains);
            b.enabled = false;
            Assert.IsNull(Terrain.activeTerrain);
            CollectionAssert.AreEqual(new[] { a }, Terrain.activeTerrains);
            b.enabled = true;
            Assert.AreSame(b, Terrain.activeTerrain);
            Object.DestroyImmediate(a.gameObject);
            Object.DestroyImmediate(b.gameObject);
            Assert.AreEqual(0, Terrain.activeTerrains.Length);
        }

        [Test]
        public void ADestroyedTerrainRaisesAndItsStalePointerIsRefused()
        {
            Terrain t = MakeTerrain();
            IntPtr instance = t.InstanceObject;
            Assert.IsTrue(TerrainCalls.IsLive(instance));
            FieldInfo pointer = typeof(Terrain).GetField("m_TerrainInstance", BindingFlags.NonPublic | BindingFlags.Instance);
            Object.DestroyImmediate(t);
            Assert.AreEqual(IntPtr.Zero, (IntPtr)pointer.GetValue(t), "OnDestroy clears the pointer");
            Assert.IsFalse(TerrainCalls.IsLive(instance));
            Assert.Throws<NullReferenceException>(() => { IntPtr p = t.InstanceObject; });
            // A pointer kept past Cleanup: every call refuses it with an empty message.
            string[] calls = { "Internal_GetTreeDistance", "GetEditorRenderFlags", "Internal_Flush", "Internal_OnEnable", "Cleanup" };
            foreach (string call in calls)
            {
                NullReferenceException e = Assert.Throws<NullReferenceException>(() => CallPrivate(call, instance), call);
                Assert.AreEqual("", e.Message, call);
            }
            Assert.Throws<NullReferenceException>(() => CallPrivate("Internal_SetNeighbors", IntPtr.Zero, IntPtr.Zero, IntPtr.Zero, IntPtr.Zero, IntPtr.Zero));
        }

        [Test]
        public void TerrainDataUsersAreKeptByTheUserCalls()
        {
            TerrainData data = MakeData();
            GameObject user = new GameObject("User");
            m_Made.Add(user);
            Assert.IsFalse(data.HasUser(user));
            data.AddUser(user);
            Assert.IsTrue(data.HasUser(user));
            data.RemoveUser(user);
            Assert.IsFalse(data.HasUser(user));
            Terrain t = MakeTerrain();
            t.terrainData = data;
            t.enabled = false;
            t.enabled = true;
            Assert.IsTrue(data.HasUser(t.gameObject), "an enabled terrain is a user of its data");
            IntPtr instance = t.InstanceObject;
            CallPrivate("Internal_SetHeightmapPixelError", instance, 9f);
            Object.DestroyImmediate(data); // told to the terrain through its OnTerrainChanged
            Assert.IsTrue(TerrainCalls.IsLive(instance));
        }

        [Test]
        public void UserCallsOnANullTerrainDataRaiseWithAnEmptyMessage()
        {
            // A handle whose object is gone stands for no terrain data.
            TerrainData data = MakeData();
            Object.DestroyImmediate(data);
            NullReferenceException e = Assert.Throws<NullReferenceException>(() => data.AddUser(null));
            Assert.AreEqual("", e.Message);
            e = Assert.Throws<NullReferenceException>(() => data.HasUser(null));
            Assert.AreEqual("", e.Message);
        }

        [Test]
        public void TreeInstanceIsThirtySixBytes()
        {
            Assert.AreEqual(36, Marshal.SizeOf(typeof(TreeInstance)));
            TreeInstance tree = new TreeInstance();
            tree.color = new Color(1, 0, 0, 1);
            Assert.AreEqual(new Color(1, 0, 0, 1), tree.color);
        }
    }
}
