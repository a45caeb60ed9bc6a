using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // A fixture whose game objects, made through Make, are destroyed after each test.
    public abstract class MadeObjectsFixture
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

        protected GameObject Make(string name)
        {
            GameObject go = new GameObject(name);
            m_Made.Add(go);
            return go;
        }
    }
}
