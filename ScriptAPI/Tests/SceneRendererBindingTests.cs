using System;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Projectors, skyboxes, lens flares and trail renderers through the script API: stored values,
    // the projector without its consistency step, and the flare manager reached at once.
    [TestFixture]
    public class ProjectorSkyboxFlareTrailTests
    {
        private GameObject m_Object;

        [SetUp]
        public void MakeObject()
        {
            m_Object = new GameObject("Effects");
        }

        [TearDown]
        public void DestroyObject()
        {
            Object.DestroyImmediate(m_Object);
        }

        [Test]
        public void ProjectorFieldsAreStoredExactlyAsGiven()
        {
            Projector projector = m_Object.AddComponent<Projector>();
            var material = new Material(TestShaders.Lit);
            // Values the projector's own consistency step would change (near raised to 0.01, far
            // kept above near, zero angles and sizes moved off zero).
            projector.farClipPlane = 0.005f;
            projector.nearClipPlane = 0;
            projector.fieldOfView = 0;
            projector.aspectRatio = -0.0f;
            projector.orthographicSize = 0;
            projector.ignoreLayers = -1;
            projector.material = material;
            Assert.AreEqual(0.005f, projector.farClipPlane);
            Assert.AreEqual(0.0f, projector.nearClipPlane);
            Assert.AreEqual(0.0f, projector.fieldOfView);
            Assert.AreEqual(0.0f, projector.aspectRatio);
            Assert.AreEqual(0.0f, projector.orthographicSize);
            Assert.AreEqual(-1, projector.ignoreLayers);
            Assert.AreSame(material, projector.material);

            projector.orthographic = true;
            Assert.IsTrue(projector.orthographicLegacy);
            projector.orthographicLegacy = false;
            Assert.IsFalse(projector.orthographic);
            projector.orthographicSizeLegacy = 4.5f;
            Assert.AreEqual(4.5f, projector.orthographicSize);
            projector.orthographicSize = 2;
            Assert.AreEqual(2.0f, projector.orthographicSizeLegacy);

            projector.material = null;
            Assert.IsNull(projector.material);
            Object.DestroyImmediate(material.shader, true);
            Object.DestroyImmediate(material, true);
        }

        [Test]
        public void SkyboxMaterialIsSetAndRead()
        {
            Skybox skybox = m_Object.AddComponent<Skybox>();
            Assert.IsNull(skybox.material);
            var material = new Material(TestShaders.Lit);
            skybox.material = material;
            Assert.AreSame(material, skybox.material);
            skybox.material = null;
            Assert.IsNull(skybox.material);
            Object.DestroyImmediate(material.shader, true);
            Object.DestroyImmediate(material, true);
        }

        private static void AssertManagerEntry(LensFlare lensFlare, Flare flare, float brightness, float fadeSpeed, Color color)
        {
            int flareID;
            float storedBrightness, storedFade;
            Color storedColor;
            Assert.IsTrue(SceneRendererCalls.FlareManagerEntry(lensFlare, out flareID, out storedBrightness, out storedFade, out storedColor),
                          "the flare is registered");
            Assert.AreEqual(flare != null ? flare.GetInstanceID() : 0, flareID);
            Assert.AreEqual(brightness, storedBrightness);
            Assert.AreEqual(fadeSpeed, storedFade);
            Assert.AreEqual(color, storedColor);
        }

        [Test]
        public void LensFlareSettersReachTheFlareManagerAtOnce()
        {
            LensFlare lensFlare = m_Object.AddComponent<LensFlare>();
            Flare flare = SceneRendererCalls.NewFlare();
            Color color0 = lensFlare.color;
            float fade0 = lensFlare.fadeSpeed;

            lensFlare.brightness = 2.5f;
            Assert.AreEqual(2.5f, lensFlare.brightness);
            AssertManagerEntry(lensFlare, null, 2.5f, fade0, color0);

            lensFlare.fadeSpeed = 7;
            Assert.AreEqual(7.0f, lensFlare.fadeSpeed);
            AssertManagerEntry(lensFlare, null, 2.5f, 7, color0);

            var color = new Color(0.1f, 0.2f, 0.3f, 0.4f);
            lensFlare.color = color;
            Assert.AreEqual(color, lensFlare.color, "the colour is stored as floats");
            AssertManagerEntry(lensFlare, null, 2.5f, 7, color);

            lensFlare.flare = flare;
            Assert.AreSame(flare, lensFlare.flare);
            AssertManagerEntry(lensFlare, flare, 2.5f, 7, color);
            lensFlare.flare = null;
            Assert.IsNull(lensFlare.flare);
            AssertManagerEntry(lensFlare, null, 2.5f, 7, color);

            lensFlare.enabled = false;
            int id;
            float b, f;
            Color c;
            Assert.IsFalse(SceneRendererCalls.FlareManagerEntry(lensFlare, out id, out b, out f, out c));
            lensFlare.brightness = 9;
            Assert.AreEqual(9.0f, lensFlare.brightness, "an unregistered flare still stores its values");
            lensFlare.enabled = true;
            AssertManagerEntry(lensFlare, null, 9, 7, color);
            Object.DestroyImmediate(flare, true);
        }

        [Test]
        public void TrailFieldsRoundTripUnchecked()
        {
            TrailRenderer trail = m_Object.AddComponent<TrailRenderer>();
            trail.time = -3;
            trail.startWidth = 0;
            trail.endWidth = 12.5f;
            trail.autodestruct = true;
            Assert.AreEqual(-3.0f, trail.time);
            Assert.AreEqual(0.0f, trail.startWidth);
            Assert.AreEqual(12.5f, trail.endWidth);
            Assert.IsTrue(trail.autodestruct);
            trail.autodestruct = false;
            Assert.IsFalse(trail.autodestruct);
        }

        [Test]
        public void DeadComponentsRaise()
        {
            Projector projector = m_Object.AddComponent<Projector>();
            LensFlare lensFlare = m_Object.AddComponent<LensFlare>();
            TrailRenderer trail = m_Object.AddComponent<TrailRenderer>();
            Skybox skybox = m_Object.AddComponent<Skybox>();
            Object.DestroyImmediate(projector);
            Object.DestroyImmediate(lensFlare);
            Object.DestroyImmediate(trail);
            Object.DestroyImmediate(skybox);
            Assert.Throws<NullReferenceException>(() => projector.nearClipPlane = 1);
            Assert.Throws<NullReferenceException>(() => lensFlare.brightness = 1);
            Assert.Throws<NullReferenceException>(() => { float unused = trail.time; });
            Assert.Throws<NullReferenceException>(() => { Material unused = skybox.material; });
        }
    }

    // The line renderer's script API: points and their messages, scene membership and the bounds
    // of a game object without a mesh filter, widths and 32-bit colours.
    [TestFixture]
    public class LineRendererBindingTests
    {
        private const int kError = 1;
        private GameObject m_Object;
        private LineRenderer m_Line;

        [SetUp]
        public void MakeLine()
        {
            m_Object = new GameObject("Line", typeof(LineRenderer));
            m_Line = m_Object.GetComponent<LineRenderer>();
            m_Line.useWorldSpace = true;
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void DestroyLine()
        {
            Object.DestroyImmediate(m_Object);
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void ANegativeVertexCountLogsAndLeavesNoPoints()
        {
            m_Line.SetVertexCount(3);
            Assert.AreEqual(3, SceneRendererCalls.LinePositionCount(m_Line));
            m_Line.SetVertexCount(-1);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!", kError));
            Assert.AreEqual(0, SceneRendererCalls.LinePositionCount(m_Line));
            Assert.IsFalse(SceneRendererCalls.IsInScene(m_Line));
        }

        [Test]
        public void OnePointIsOutOfTheSceneWithZeroBoundsTwoAreInItWithTheLinesBounds()
        {
            m_Object.transform.position = new Vector3(100, 0, 0);
            m_Line.SetVertexCount(1);
            m_Line.SetPosition(0, new Vector3(1, 2, 3));
            Assert.IsFalse(SceneRendererCalls.IsInScene(m_Line));
            Bounds none = m_Line.bounds;
            Assert.AreEqual(Vector3.zero, none.center);
            Assert.AreEqual(Vector3.zero, none.extents);

            SceneRendererCalls.UpdatePendingRenderers();
            Assert.IsFalse(SceneRendererCalls.IsInScene(m_Line), "one point stays out after the pending update");

            m_Line.SetVertexCount(2);
            Assert.AreEqual(new Vector3(1, 2, 3), SceneRendererCalls.LinePosition(m_Line, 0), "the kept point");
            Assert.AreEqual(Vector3.zero, SceneRendererCalls.LinePosition(m_Line, 1), "a new point at the origin");
            m_Line.SetPosition(1, new Vector3(5, -2, 3));
            SceneRendererCalls.UpdatePendingRenderers();
            Assert.IsTrue(SceneRendererCalls.IsInScene(m_Line), "two points join the scene at the pending update");
            Bounds line = m_Line.bounds;
            Assert.AreEqual(new Vector3(3, 0, 3), line.center);
            Assert.AreEqual(new Vector3(2, 2, 0), line.extents);

            m_Line.useWorldSpace = false;
            Assert.IsFalse(m_Line.useWorldSpace);
            Assert.AreEqual(new Vector3(103, 0, 3), m_Line.bounds.center, "local points move with the game object");

            m_Line.SetVertexCount(1);
            Assert.IsFalse(SceneRendererCalls.IsInScene(m_Line));
            Assert.AreEqual(Vector3.zero, m_Line.bounds.extents);
        }

        [TestCase(2)]
        [TestCase(-1)]
        [TestCase(int.MaxValue)]
        public void SetPositionOutOfRangeLogsAndStoresNothing(int index)
        {
            m_Line.SetVertexCount(2);
            m_Line.SetPosition(0, new Vector3(1, 1, 1));
            m_Line.SetPosition(1, new Vector3(2, 2, 2));
            m_Line.SetPosition(index, new Vector3(9, 9, 9));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("LineRenderer.SetPosition index out of bounds!", kError));
            Assert.AreEqual(2, SceneRendererCalls.LinePositionCount(m_Line));
            Assert.AreEqual(new Vector3(1, 1, 1), SceneRendererCalls.LinePosition(m_Line, 0));
            Assert.AreEqual(new Vector3(2, 2, 2), SceneRendererCalls.LinePosition(m_Line, 1));
        }

        [Test]
        public void ColoursAreStoredAsBytesAndWidthsAsGiven()
        {
            m_Line.SetColors(new Color(0.5f, 0.5f, 0.5f, 1), new Color(2, -1, 0.25f, 0));
            Assert.AreEqual(new Color32(128, 128, 128, 255), SceneRendererCalls.LineColor(m_Line, false));
            Assert.AreEqual(new Color32(255, 0, 64, 0), SceneRendererCalls.LineColor(m_Line, true));
            m_Line.SetWidth(0.5f, -3);
            Assert.AreEqual(new Vector2(0.5f, -3), SceneRendererCalls.LineWidths(m_Line));
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", kError));
        }

        [Test]
        public void ADeadLineRaises()
        {
            Object.DestroyImmediate(m_Line);
            Assert.Throws<NullReferenceException>(() => m_Line.SetVertexCount(2));
            Assert.Throws<NullReferenceException>(() => m_Line.SetPosition(0, Vector3.zero));
            Assert.Throws<NullReferenceException>(() => m_Line.SetColors(Color.red, Color.blue));
        }
    }
}
