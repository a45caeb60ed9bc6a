using System;
using NUnit.Framework;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // The level-of-detail group's script calls: the level list SetLODS keeps or refuses, the
    // renderers as instance IDs, the bounds it recomputes, forced levels and re-registration.
    [TestFixture]
    public class LODGroupTests
    {
        private GameObject m_Group;
        private LODGroup m_LODs;
        private readonly System.Collections.Generic.List<Object> m_Made = new System.Collections.Generic.List<Object>();

        [SetUp]
        public void MakeGroup()
        {
            m_Group = new GameObject("Group", typeof(LODGroup));
            m_LODs = m_Group.GetComponent<LODGroup>();
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void DestroyGroup()
        {
            Object.DestroyImmediate(m_Group);
            foreach (Object made in m_Made)
                if (made)
                    Object.DestroyImmediate(made, true);
            m_Made.Clear();
            LifecycleCalls.StartLogCapture();
        }

        // A unit cube's renderer at the world position (its bounds are the mesh's).
        private MeshRenderer MakeCube(Vector3 position)
        {
            var mesh = new Mesh();
            mesh.vertices = new[] {new Vector3(-0.5f, -0.5f, -0.5f), new Vector3(0.5f, 0.5f, 0.5f), new Vector3(0.5f, -0.5f, 0.5f)};
            mesh.triangles = new[] {0, 1, 2};
            mesh.RecalculateBounds();
            m_Made.Add(mesh);
            var cube = new GameObject("Cube", typeof(MeshFilter), typeof(MeshRenderer));
            cube.transform.position = position;
            cube.GetComponent<MeshFilter>().sharedMesh = mesh;
            m_Made.Add(cube);
            return cube.GetComponent<MeshRenderer>();
        }

        private static LOD[] Levels(params float[] heights)
        {
            var lods = new LOD[heights.Length];
            for (int i = 0; i < heights.Length; i++)
                lods[i] = new LOD(heights[i], new Renderer[0]);
            return lods;
        }

        private float[] StoredHeights()
        {
            var heights = new float[m_LODs.lodCount];
            for (int i = 0; i < heights.Length; i++)
                heights[i] = SceneSettingsCalls.LODHeight(m_LODs, i);
            return heights;
        }

        [Test]
        public void SetLODSKeepsEightDecreasingClampedLevels()
        {
            Assert.AreEqual(new[] {0.6f, 0.3f, 0.1f}, StoredHeights(), "a group made at run time");
            m_LODs.SetLODS(Levels(0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(
                                   "SetLODs: Attempting to set more then the maximum number of LODS (8) clamping", 512));
            Assert.AreEqual(new[] {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f}, StoredHeights(), "the first eight");

            var refused = new[]
            {
                Levels(0.6f, 0.6f), Levels(0.5f, 0.7f), Levels(0.9f, 0.4f, 0.45f), Levels(-1f, 0f),
            };
            foreach (LOD[] lods in refused)
            {
                LifecycleCalls.StartLogCapture();
                m_LODs.SetLODS(lods);
                Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(
                                       "SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to a higher detail LOD level.", 1),
                                lods[1].screenRelativeTransitionHeight.ToString());
                Assert.AreEqual(8, m_LODs.lodCount, "the previous levels stay");
                Assert.AreEqual(0.2f, SceneSettingsCalls.LODHeight(m_LODs, 7));
            }

            m_LODs.SetLODS(Levels(1.5f, 0.5f, -0.25f));
            Assert.AreEqual(new[] {1f, 0.5f, 0f}, StoredHeights(), "clamped to 0..1");
            m_LODs.SetLODS(new LOD[0]);
            Assert.AreEqual(0, m_LODs.lodCount);
            Assert.Throws<NullReferenceException>(() => m_LODs.SetLODS(null));
        }

        [Test]
        public void RenderersBecomeInstanceIDsAndTheBoundsTheirs()
        {
            MeshRenderer near = MakeCube(new Vector3(1, 0, 0));
            MeshRenderer far = MakeCube(new Vector3(5, 1, 0));
            MeshRenderer gone = MakeCube(new Vector3(0, 0, 0));
            Object.DestroyImmediate(gone.gameObject);
            m_Group.transform.position = new Vector3(1, 0, 0);
            m_Group.transform.localScale = new Vector3(2, 2, 2);
            m_LODs.SetLODS(new[] {new LOD(0.5f, new Renderer[] {near, null, gone}), new LOD(0.25f, new Renderer[] {far})});
            Assert.AreEqual(new[] {near.GetInstanceID(), 0, 0}, SceneSettingsCalls.LODRendererIDs(m_LODs, 0));
            Assert.AreEqual(new[] {far.GetInstanceID()}, SceneSettingsCalls.LODRendererIDs(m_LODs, 1));

            // World bounds x 0.5..5.5, y -0.5..1.5, z -0.5..0.5; in the group's space (origin 1,
            // scale 2) x -0.25..2.25, y -0.25..0.75, z -0.25..0.25; the largest side 2.5 over the
            // world scale 2.
            Vector3 centre = m_LODs.localReferencePoint;
            Assert.AreEqual(1f, centre.x, 1e-5f);
            Assert.AreEqual(0.25f, centre.y, 1e-5f);
            Assert.AreEqual(0f, centre.z, 1e-5f);
            Assert.AreEqual(1.25f, m_LODs.size, 1e-5f);

            m_LODs.localReferencePoint = new Vector3(7, 8, 9);
            m_LODs.size = 3;
            Assert.AreEqual(new Vector3(7, 8, 9), m_LODs.localReferencePoint);
            Assert.AreEqual(3f, m_LODs.size);
            m_LODs.RecalculateBounds();
            Assert.AreEqual(1.25f, m_LODs.size, 1e-5f);
        }

        [Test]
        public void ForcedLevelsAndRegistration()
        {
            int records = SceneSettingsCalls.LODManagerRecordCount();
            Assert.Greater(SceneSettingsCalls.LODGroupIndex(m_LODs), 0, "an enabled group on an active object is registered");
            Assert.IsTrue(m_LODs.enabled);
            m_LODs.ForceLOD(1);
            Assert.AreEqual(2, SceneSettingsCalls.LODForcedMask(m_LODs));
            m_LODs.ForceLOD(-1);
            Assert.AreEqual(0, SceneSettingsCalls.LODForcedMask(m_LODs), "the cameras choose again");
            m_LODs.ForceLOD(2);
            m_LODs.ForceLOD(m_LODs.lodCount);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("SetLODs: Attempting to force a LOD outside the number available LODs", 512));
            Assert.AreEqual(4, SceneSettingsCalls.LODForcedMask(m_LODs), "a refused level keeps the forced one");

            m_LODs.enabled = false;
            Assert.IsFalse(m_LODs.enabled);
            Assert.AreEqual(0, SceneSettingsCalls.LODGroupIndex(m_LODs), "kept under the reserved record");
            Assert.AreEqual(records - 1, SceneSettingsCalls.LODManagerRecordCount());
            m_LODs.enabled = true;
            int index = SceneSettingsCalls.LODGroupIndex(m_LODs);
            Assert.Greater(index, 0);
            Assert.AreEqual(records, SceneSettingsCalls.LODManagerRecordCount());
            Assert.AreEqual(0, SceneSettingsCalls.LODForcedMask(m_LODs), "a new record starts unforced");
            m_LODs.ForceLOD(0);
            m_LODs.enabled = true;
            Assert.AreEqual(1, SceneSettingsCalls.LODForcedMask(m_LODs), "an unchanged flag does not re-register");

            m_Group.SetActive(false);
            m_LODs.enabled = false;
            m_LODs.enabled = true;
            Assert.AreEqual(-1, SceneSettingsCalls.LODGroupIndex(m_LODs), "an inactive object's group stays out");
            LifecycleCalls.StartLogCapture();
            m_LODs.ForceLOD(0);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("SetLODs: Attempting to force a LOD outside the number available LODs", 512),
                            "an unregistered group");
        }

        [Test]
        public void ADestroyedGroupRaises()
        {
            var other = new GameObject("Other", typeof(LODGroup));
            LODGroup gone = other.GetComponent<LODGroup>();
            Object.DestroyImmediate(other);
            var calls = new TestDelegate[]
            {
                () => { var s = gone.size; }, () => gone.size = 1, () => { var p = gone.localReferencePoint; },
                () => gone.localReferencePoint = Vector3.one, () => { var c = gone.lodCount; }, () => { var e = gone.enabled; },
                () => gone.enabled = false, () => gone.RecalculateBounds(), () => gone.SetLODS(Levels(0.5f)), () => gone.ForceLOD(0),
            };
            foreach (TestDelegate call in calls)
                Assert.AreEqual("", Assert.Throws<NullReferenceException>(call).Message);
        }
    }
}
