using System;
using System.IO;
using System.Linq;
using System.Threading;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests.Objects
{
    // VorelEngine.AssetBundle over bundles packed by the test packer (Runtime/Mono/Tests/BundleCalls.cpp),
    // opened from bytes through the loading thread and from uncompressed files.
    [TestFixture]
    public class AssetBundleTests
    {
        private static string Name(Object o) { return o == null ? null : ObjectCalls.NameOf(o.GetInstanceID()); }

        // Frames until the operation is done (bounded: a loaded machine gets minutes).
        private static void RunUntilDone(AsyncOperation operation)
        {
            for (int i = 0; i < 20000 && !operation.isDone; i++)
            {
                TestCalls.RunPlayerLoopFrames(1);
                Thread.Sleep(1);
            }
            Assert.IsTrue(operation.isDone);
        }

        private static AssetBundle Open(bool compressed, int variant)
        {
            AssetBundleCreateRequest request = AssetBundle.CreateFromMemory(BundleCalls.MakeBundle(compressed, true, variant));
            Assert.IsNotNull(request);
            RunUntilDone(request);
            Assert.AreEqual(1.0f, request.progress);
            return request.assetBundle;
        }

        [TestCase(true)]
        [TestCase(false)]
        public void LookupsByPathAndManagedType(bool compressed)
        {
            AssetBundle bundle = Open(compressed, 1);
            Assert.IsNotNull(bundle);
            try
            {
                Assert.IsTrue(bundle.Contains("TEXTS/hello"));
                Assert.IsFalse(bundle.Contains("texts/hello/"));
                Assert.AreEqual("hello", ((TextAsset)bundle.Load("Texts/Hello", typeof(TextAsset))).text);
                Assert.AreEqual("other", Name(bundle.Load("texts/other")));
                Assert.IsNull(bundle.Load("texts/hello", typeof(Component)));
                Assert.IsInstanceOf<GameObject>(bundle.Load("prefabs/thing"));
                Assert.IsInstanceOf<Transform>(bundle.Load("prefabs/thing", typeof(Component)));
                Assert.IsNull(bundle.Load("no/such", typeof(Object)));
                Assert.AreEqual("main", Name(bundle.mainAsset));
                // The container in path order; the game object with its first component.
                Object[] all = bundle.LoadAll();
                Assert.AreEqual(typeof(Object[]), all.GetType());
                CollectionAssert.AreEqual(new[] { "root", "Thing", "Thing", "hello", "other" }, all.Select(o => Name(o)).ToArray());
                Assert.IsInstanceOf<Transform>(all[2]);
                CollectionAssert.AreEqual(new[] { "root", "hello", "other" },
                                          bundle.LoadAll(typeof(TextAsset)).Select(o => Name(o)).ToArray());
                Assert.Throws<NullReferenceException>(() => bundle.Load("texts/hello", null));
                Assert.Throws<NullReferenceException>(() => bundle.LoadAll(null));
            }
            finally
            {
                bundle.Unload(true);
            }
        }

        [Test]
        public void LoadAsyncLoadsTheDependenciesOnTheLoadingThread()
        {
            AssetBundle bundle = Open(true, 2);
            try
            {
                AssetBundleRequest request = bundle.LoadAsync("deps/root", typeof(TextAsset));
                Assert.IsNotNull(request);
                RunUntilDone(request);
                Assert.AreEqual(1, Resources.FindObjectsOfTypeAll(typeof(TextAsset)).Count(t => Name(t) == "dep-leaf"));
                Assert.AreEqual("root", Name(request.asset));
                AssetBundleRequest missing = bundle.LoadAsync("no/such", typeof(TextAsset));
                Assert.IsTrue(missing.isDone);
                Assert.IsNull(missing.asset);
            }
            finally
            {
                bundle.Unload(true);
            }
        }

        [Test]
        public void UnloadWithAndWithoutTheLoadedObjects()
        {
            AssetBundle bundle = Open(true, 3);
            TextAsset hello = (TextAsset)bundle.Load("texts/hello", typeof(TextAsset));
            bundle.Unload(false);
            Assert.IsFalse(BundleCalls.IsFileOpen(3));
            Assert.IsTrue(hello != null);
            Assert.AreEqual("hello", hello.text);
            Assert.IsTrue(bundle == null);
            Assert.Throws<NullReferenceException>(() => bundle.Load("texts/hello"));
            Assert.Throws<NullReferenceException>(() => bundle.Unload(true));
            Resources.UnloadAsset(hello);

            AssetBundle again = Open(true, 3);
            TextAsset reloaded = (TextAsset)again.Load("texts/hello", typeof(TextAsset));
            again.Unload(true);
            Assert.IsTrue(reloaded == null);
            Assert.IsFalse(BundleCalls.IsFileOpen(3));
        }

        [Test]
        public void CreateFromMemoryKeepsItsOwnCopyOfTheBytes()
        {
            byte[] bytes = BundleCalls.MakeBundle(true, true, 6);
            AssetBundleCreateRequest request = AssetBundle.CreateFromMemory(bytes);
            // The array is overwritten, dropped and collected (the nursery copy moves it) before the loading
            // thread is done.
            Array.Clear(bytes, 0, bytes.Length);
            bytes = null;
            GC.Collect(GC.MaxGeneration, GCCollectionMode.Forced, true);
            GC.WaitForPendingFinalizers();
            RunUntilDone(request);
            AssetBundle bundle = request.assetBundle;
            Assert.IsNotNull(bundle);
            try
            {
                Assert.AreEqual("hello", ((TextAsset)bundle.Load("texts/hello", typeof(TextAsset))).text);
            }
            finally
            {
                bundle.Unload(true);
            }
        }

        [Test]
        public void CreateFromMemoryRefusals()
        {
            Assert.IsNull(AssetBundle.CreateFromMemory(null));
            AssetBundleCreateRequest empty = AssetBundle.CreateFromMemory(new byte[0]);
            Assert.IsTrue(empty.isDone);
            Assert.IsNull(empty.assetBundle);
            // Files without a bundle object open only with the checks disabled.
            byte[] plain = BundleCalls.MakeBundle(false, false, 4);
            AssetBundleCreateRequest checkedRequest = AssetBundle.CreateFromMemory(plain);
            RunUntilDone(checkedRequest);
            Assert.IsNull(checkedRequest.assetBundle);
            Assert.IsFalse(BundleCalls.IsFileOpen(4));
            AssetBundleCreateRequest uncheckedRequest = AssetBundle.CreateFromMemory(plain);
            uncheckedRequest.DisableCompatibilityChecks();
            RunUntilDone(uncheckedRequest);
            Assert.IsNotNull(uncheckedRequest.assetBundle);
            Assert.IsNull(uncheckedRequest.assetBundle.Load("texts/hello"));
            uncheckedRequest.assetBundle.Unload(true);
        }

        [Test]
        public void CreateFromFileReadsInPlaceOnce()
        {
            string path = Path.Combine(Path.GetTempPath(), "vorel-hosted-" + Guid.NewGuid().ToString("N") + ".vorel3d");
            File.WriteAllBytes(path, BundleCalls.MakeBundle(false, true, 5));
            try
            {
                AssetBundle bundle = AssetBundle.CreateFromFile(path);
                Assert.IsNotNull(bundle);
                Assert.IsNull(AssetBundle.CreateFromFile(path));
                Assert.AreEqual("hello", ((TextAsset)bundle.Load("texts/hello", typeof(TextAsset))).text);
                bundle.Unload(true);
                Assert.IsFalse(BundleCalls.IsFileOpen(5));
                Assert.IsNull(AssetBundle.CreateFromFile(path + ".missing"));
            }
            finally
            {
                File.Delete(path);
            }
        }
    }
}
