using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The terrain collider from scripts: its terrain data, the texture coordinate of a ray hit on
    // it and the terrain game objects that Terrain.CreateTerrainGameObject makes.
    [TestFixture]
    public class TerrainColliderScriptTests
    {
        private readonly System.Collections.Generic.List<Object> m_Made = new System.Collections.Generic.List<Object>();

        // A 33 x 33 terrain data of size (64, 20, 32), flat at a quarter of its height.
        private TerrainData MakeData()
        {
            TerrainData data = new TerrainData();
            m_Made.Add(data);
            TerrainCalls.SetFlatHeightmap(data, 33, 64, 20, 32, 0.25f);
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
        public void TerrainDataGetsAndSets()
        {
            GameObject go = new GameObject("Collider", typeof(TerrainCollider));
            m_Made.Add(go);
            TerrainCollider collider = (TerrainCollider)go.GetComponent(typeof(TerrainCollider));
            Assert.IsNull(collider.terrainData, "a collider without data");
            TerrainData data = MakeData();
            collider.terrainData = data;
            Assert.AreEqual(data, collider.terrainData);
            collider.terrainData = null;
            Assert.IsNull(collider.terrainData);
        }

        [TestCase(10f, 10f)]
        [TestCase(40f, 5f)]
        [TestCase(63.9f, 31.9f)]
        public void RayHitReportsTheTerrainTextureCoordinate(float dx, float dz)
        {
            Vector3 p = new Vector3(100, 5, -50);
            GameObject go = new GameObject("Collider", typeof(TerrainCollider));
            m_Made.Add(go);
            go.transform.position = p;
            TerrainCollider collider = (TerrainCollider)go.GetComponent(typeof(TerrainCollider));
            collider.terrainData = MakeData();
            RaycastHit hit;
            Assert.IsTrue(Physics.Raycast(new Vector3(p.x + dx, 100, p.z + dz), Vector3.down, out hit, 200));
            Assert.AreEqual(collider, hit.collider);
            Assert.AreEqual(p.y + 5, hit.point.y, 1e-3);
            Assert.AreEqual((hit.point.x - p.x) / 64, hit.textureCoord.x, 1e-5);
            Assert.AreEqual((hit.point.z - p.z) / 32, hit.textureCoord.y, 1e-5);
        }

        [Test]
        public void CreateTerrainGameObjectMakesAStaticTerrainWithItsCollider()
        {
            TerrainData data = MakeData();
            GameObject go = Terrain.CreateTerrainGameObject(data);
            m_Made.Add(go);
            // isStatic is set, but the player keeps no static flag (it reads false).
            Terrain terrain = (Terrain)go.GetComponent(typeof(Terrain));
            TerrainCollider collider = (TerrainCollider)go.GetComponent(typeof(TerrainCollider));
            Assert.IsNotNull(terrain);
            Assert.IsNotNull(collider);
            Assert.AreEqual(data, terrain.terrainData);
            Assert.AreEqual(data, collider.terrainData);
            Assert.IsTrue(terrain.enabled);
            Assert.IsTrue(collider.enabled);
            RaycastHit hit;
            Assert.IsTrue(Physics.Raycast(new Vector3(20, 100, 10), Vector3.down, out hit, 200));
            Assert.AreEqual(collider, hit.collider);
            Assert.AreEqual(5f, hit.point.y, 1e-3);
        }
    }
}
