using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Removes the terrain's trees, plants one and rewrites the data's instances from
    // "OnWillRenderObject", inside the camera's render, once.
    public class TreeRemoverOnRender : MonoBehaviour
    {
        public Terrain terrain;
        public int calls;

        void OnWillRenderObject()
        {
            if (calls++ > 0 || terrain == null)
                return;
            terrain.RemoveTrees(new Vector2(0.5f, 0.75f), 0.5f, -1);
            var tree = new TreeInstance();
            tree.position = new Vector3(0.5f, 0, 0.9f);
            tree.widthScale = 1;
            tree.heightScale = 1;
            tree.color = Color.white;
            tree.lightmapColor = Color.white;
            terrain.AddTreeInstance(tree);
            // The data's own path too: replacing the instances tells the terrain as a user.
            terrain.terrainData.treeInstances = terrain.terrainData.treeInstances;
        }
    }

    // A script edits a terrain's trees while the camera renders them: the camera has already been
    // handed the mesh-tree renderers, so the reload waits for the terrain's next pass and the
    // render finishes over live renderers (under the sanitizers a destroyed one would be a
    // use after free).
    [TestFixture]
    public class TerrainTreeRenderScriptTests
    {
        private const string kTreeShader =
            "Shader \"Tests/Tree\" { Properties { _Color (\"Main\", Color) = (1,1,1,1) } " +
            "SubShader { Pass { Color (0, 1, 0, 1) } } }\n";
        private readonly List<Object> m_Made = new List<Object>();
        private Rect m_WindowBefore;

        [SetUp]
        public void SetWindow()
        {
            m_WindowBefore = RenderCalls.GetWindowRect();
            RenderCalls.SetWindowRect(new Rect(0, 0, 160, 120));
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void DestroyMade()
        {
            for (int i = m_Made.Count - 1; i >= 0; --i)
                if (m_Made[i] != null)
                    Object.DestroyImmediate(m_Made[i]);
            m_Made.Clear();
            RenderCalls.SetWindowRect(m_WindowBefore);
            LifecycleCalls.StartLogCapture();
        }

        private T Keep<T>(T made) where T : Object
        {
            m_Made.Add(made);
            return made;
        }

        private Mesh Triangle(float size)
        {
            Mesh mesh = Keep(new Mesh());
            mesh.vertices = new[] { new Vector3(-size, 0, 0), new Vector3(0, 2 * size, 0), new Vector3(size, 0, 0) };
            mesh.triangles = new[] { 0, 1, 2 };
            mesh.RecalculateBounds();
            return mesh;
        }

        [Test]
        public void TreesRemovedInOnWillRenderObjectGoAtTheNextPass()
        {
            Material material = Keep(new Material(kTreeShader));
            Keep(material.shader);
            GameObject prefab = Keep(new GameObject("Tree prefab", typeof(MeshFilter), typeof(MeshRenderer)));
            prefab.GetComponent<MeshFilter>().sharedMesh = Triangle(0.5f);
            prefab.GetComponent<MeshRenderer>().sharedMaterial = material;

            TerrainData data = Keep(new TerrainData());
            data.size = new Vector3(64, 10, 64);
            var prototype = new TreePrototype();
            prototype.prefab = prefab;
            data.treePrototypes = new[] { prototype };
            // 200 trees in ten rows ahead of the camera: more renderers than the first storage
            // chunk holds, so a reload inside the render would free what the camera still draws.
            var trees = new TreeInstance[200];
            for (int i = 0; i < trees.Length; ++i)
            {
                trees[i].position = new Vector3(0.3f + 0.02f * (i % 20), 0, 0.6f + 0.02f * (i / 20));
                trees[i].widthScale = 1;
                trees[i].heightScale = 1;
                trees[i].color = Color.white;
                trees[i].lightmapColor = Color.white;
            }
            data.treeInstances = trees;

            GameObject ground = Keep(new GameObject("Terrain"));
            Terrain terrain = ground.AddComponent<Terrain>();
            terrain.terrainData = data;
            terrain.treeDistance = 1000;
            terrain.treeBillboardDistance = 1000;

            GameObject eye = Keep(new GameObject("Eye", typeof(Camera)));
            eye.transform.position = new Vector3(32, 1, 30);
            Camera camera = eye.GetComponent<Camera>();

            // The remover sits on a triangle in front of the camera: the cull sends it
            // "OnWillRenderObject" after the trees were handed over.
            GameObject marker = Keep(new GameObject("Remover", typeof(MeshFilter), typeof(MeshRenderer)));
            marker.transform.position = new Vector3(32, 0.5f, 34);
            marker.GetComponent<MeshFilter>().sharedMesh = Triangle(0.25f);
            marker.GetComponent<MeshRenderer>().sharedMaterial = material;
            TreeRemoverOnRender remover = marker.AddComponent<TreeRemoverOnRender>();
            remover.terrain = terrain;

            camera.Render();
            Assert.AreEqual(1, remover.calls, "the remover was asked during the render");
            TreeInstance[] left = data.treeInstances;
            Assert.AreEqual(1, left.Length, "the data changed at once: every tree went and one was planted");
            Assert.AreEqual(0.9f, left[0].position.z, 1e-6f);

            // The next render reloads the trees and draws the planted one.
            camera.Render();
            Assert.AreEqual(2, remover.calls);
            Assert.AreEqual(1, data.treeInstances.Length);
            // The host has no terrain shaders (reported per renderer set); nothing else went wrong.
            Assert.AreEqual(LifecycleCalls.CapturedLogCount("Unable to find shaders used for the terrain engine", 1),
                            LifecycleCalls.CapturedLogCount("", 1), "no other error was logged");
        }
    }
}
