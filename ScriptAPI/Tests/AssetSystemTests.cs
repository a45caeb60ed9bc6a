using System;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Layer names, the profiler's fixed answers and memory totals, the editor-only asset calls.
    [TestFixture]
    public class AssetSystemTests
    {
        [SetUp]
        public void StartCapture() { ApplicationCalls.StartEntryCapture(); }

        [TearDown]
        public void StopCapture() { ApplicationCalls.StopEntryCapture(); }

        [Test]
        public void LayerNamesAndMasks()
        {
            Assert.AreEqual("Default", LayerMask.LayerToName(0));
            Assert.AreEqual("Ignore Raycast", LayerMask.LayerToName(2));
            Assert.AreEqual(2, LayerMask.NameToLayer("Ignore Raycast"));
            Assert.AreEqual(-1, LayerMask.NameToLayer("no such layer"));
            Assert.AreEqual(-1, LayerMask.NameToLayer("default"), "names match exactly");
            foreach (int layer in new[] { 32, -1 })
            {
                ApplicationCalls.StartEntryCapture();
                Assert.AreEqual("", LayerMask.LayerToName(layer));
                Assert.AreEqual(1, ApplicationCalls.EntryCount("Layer index out of bounds"));
            }
            Assert.AreEqual(1, LayerMask.GetMask("Default"));
            Assert.AreEqual((1 << 0) | (1 << 2), LayerMask.GetMask("Ignore Raycast", "unknown", "Default"));
            Assert.AreEqual(0, LayerMask.GetMask());
        }

        [Test]
        public void TheProfilerIsNotPartOfThePlayer()
        {
            Assert.IsFalse(Profiler.supported);
            Assert.IsFalse(Profiler.enabled);
            Assert.IsFalse(Profiler.enableBinaryLog);
            Assert.IsNull(Profiler.logFile);
            var setters = new Action[] { () => Profiler.enabled = true, () => Profiler.enableBinaryLog = true,
                                         () => Profiler.logFile = "profile.log" };
            for (int i = 0; i < setters.Length; ++i)
            {
                setters[i]();
                Assert.AreEqual(i + 1, ApplicationCalls.EntryCount("Profiler is not supported in this build"));
            }
            Assert.IsFalse(Profiler.enabled);
            Profiler.BeginSample("sample");
            Profiler.BeginSample("sample", null);
            Profiler.EndSample();
            Profiler.AddFramesFromFile("frames");
            Assert.AreEqual(0u, Profiler.usedHeapSize);
            Assert.AreEqual(0, Profiler.GetRuntimeMemorySize(null));
            Assert.AreEqual(0u, Profiler.GetMonoHeapSize());
            Assert.AreEqual(0u, Profiler.GetMonoUsedSize());
        }

        [Test]
        public void ReproductionCapturesAreRefused()
        {
            VorelException e = Assert.Throws<VorelException>(() => VorelEngineInternal.Reproduction.CaptureScreenshot());
            Assert.AreEqual("This method only works with internal development builds.", e.Message);
        }

        [Test]
        public void MemoryTotalsAreTheMemoryManagers()
        {
            uint allocated = Profiler.GetTotalAllocatedMemory(), nativeAllocated = ApplicationCalls.NativeMemoryTotal(false);
            uint reserved = Profiler.GetTotalReservedMemory(), nativeReserved = ApplicationCalls.NativeMemoryTotal(true);
            Assert.Greater(allocated, 0u);
            Assert.AreEqual(nativeAllocated, allocated);
            Assert.AreEqual(nativeReserved, reserved);
            Assert.GreaterOrEqual(reserved, allocated);
            Assert.AreEqual(Profiler.GetTotalReservedMemory() - Profiler.GetTotalAllocatedMemory(), Profiler.GetTotalUnusedReservedMemory());
        }

        [Test]
        public void AssetPathsAndObjectConversions()
        {
            Assert.IsNull(Resources.LoadAssetAtPath("Assets/Textures/A.png", typeof(Texture2D)));
            Assert.IsNull(Resources.LoadAssetAtPath<Texture2D>("Assets/Textures/A.png"));
            Assert.IsNull(Resources.ConvertObjects<GameObject>(null));
            GameObject[] none = Resources.ConvertObjects<GameObject>(new Object[0]);
            Assert.IsNotNull(none);
            Assert.AreEqual(0, none.Length);
        }

        class Scriptable : ScriptableObject
        {
        }

        [ComponentMenuPath("Tools/Marked", 7)]
        class Marked
        {
            [ContextMenuEntry("Reset Marked")]
            public void ResetMarked() { }
        }

        [Test]
        public void MenuAttributesKeepTheirValues()
        {
            ComponentMenuPath path = (ComponentMenuPath)Attribute.GetCustomAttribute(typeof(Marked), typeof(ComponentMenuPath));
            Assert.AreEqual("Tools/Marked", path.componentMenu);
            Assert.AreEqual(7, path.componentOrder);
            Assert.AreEqual(0, new ComponentMenuPath("Other").componentOrder);
            ContextMenuEntry entry = (ContextMenuEntry)Attribute.GetCustomAttribute(typeof(Marked).GetMethod("ResetMarked"), typeof(ContextMenuEntry));
            Assert.AreEqual("Reset Marked", entry.menuItem);
        }

        [Test]
        public void SetDirtyChecksThatTheObjectExists()
        {
            Scriptable scriptable = ScriptableObject.CreateInstance<Scriptable>();
            scriptable.SetDirty();
            Object.DestroyImmediate(scriptable);
            Assert.Throws<NullReferenceException>(() => scriptable.SetDirty());
        }
    }
}
