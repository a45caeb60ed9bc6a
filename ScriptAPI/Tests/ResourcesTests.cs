using System;
using System.Collections;
using System.Collections.Generic;
using System.Linq;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests.Objects
{
    // Over the test Data folder's resource manager (Runtime/Mono/Tests/ObjectCalls.cpp).
    [TestFixture]
    public class ResourcesTests
    {
        private static string Name(Object o) { return o == null ? null : ObjectCalls.NameOf(o.GetInstanceID()); }

        [TestCase("Textures/Grass", "grass")]
        [TestCase("textures/grass", "grass")]
        [TestCase("Textures/Capital", null)]
        [TestCase("textures/capital", null)]
        [TestCase("dup", "dup-first")]
        [TestCase("no/such/path", null)]
        public void LoadFoldsTheRequestOnly(string path, string expected)
        {
            Assert.AreEqual(expected, Name(Resources.Load(path, typeof(TextAsset))));
        }

        [Test]
        public void GameObjectAssetAnswersItsFirstComponentOfTheType()
        {
            Component first = (Component)Resources.Load("prefabs/thing", typeof(Component));
            Assert.IsInstanceOf<Transform>(first);
            Assert.IsInstanceOf<GameObject>(Resources.Load("prefabs/thing"));
            Assert.IsNull(Resources.Load("prefabs/thing", typeof(Findable)));
            Assert.IsNull(Resources.Load("textures/grass", typeof(Component)));
        }

        [TestCase("", "capital dup-first dup-second grass ui ui-button ui-icons uiextra dep-root held-by-static held-by-coroutine held-by-nothing")]
        [TestCase("ui", "ui ui-button ui-icons")]
        [TestCase("UI", "ui ui-button ui-icons")]
        [TestCase("ui/", "ui-button ui-icons")]
        [TestCase("dup", "dup-first dup-second")]
        [TestCase("nothing", "")]
        public void LoadAllMatchesPathsUnderTheFolder(string path, string expected)
        {
            TextAsset[] found = Resources.LoadAll<TextAsset>(path);
            string[] names = found.Select(t => Name(t)).OrderBy(n => n, StringComparer.Ordinal).ToArray();
            string[] wanted = expected.Length == 0 ? new string[0] : expected.Split(' ').OrderBy(n => n, StringComparer.Ordinal).ToArray();
            CollectionAssert.AreEqual(wanted, names);
            Assert.AreEqual(typeof(TextAsset[]), found.GetType());
            Assert.AreEqual(typeof(Object[]), Resources.LoadAll(path).GetType());
        }

        [Test]
        public void NullTypeRaisesNullReferenceException()
        {
            Assert.Throws<NullReferenceException>(() => Resources.Load("textures/grass", null));
            Assert.Throws<NullReferenceException>(() => Resources.LoadAll("ui", null));
        }

        private static int LoadedNamed(string name)
        {
            return Resources.FindObjectsOfTypeAll(typeof(TextAsset)).Count(t => Name(t) == name);
        }

        [Test]
        public void DependenciesAreLoadedBeforeTheAssetIsHandedOut()
        {
            Assert.AreEqual(0, LoadedNamed("dep-leaf"));
            Assert.AreEqual(0, LoadedNamed("dep-cycle"));
            Assert.AreEqual("dep-root", Name(Resources.Load("deps/root")));
            Assert.AreEqual(1, LoadedNamed("dep-leaf"));
            Assert.AreEqual(1, LoadedNamed("dep-cycle"));
            Assert.AreEqual(1, LoadedNamed("dep-root"));
        }
    }
}
