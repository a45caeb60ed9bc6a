using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Listener lists invoked through WeakListenerBindings: order, a throwing listener logged with the
    // prefix while the next still runs, refused signatures.
    [TestFixture]
    public class WeakListenerBindingsTests
    {
        string m_Console = "";

        [SetUp]
        public void StartCapture()
        {
            m_Console = "";
            TestCalls.StartConsoleCapture();
        }

        [TearDown]
        public void StopCapture() { Logged(""); }

        // How often the console showed the text since the last look.
        int Logged(string text)
        {
            m_Console += TestCalls.StopConsoleCapture();
            TestCalls.StartConsoleCapture();
            int count = 0;
            if (text.Length > 0)
                for (int at = m_Console.IndexOf(text); at >= 0; at = m_Console.IndexOf(text, at + text.Length))
                    ++count;
            return count;
        }

        class Listener
        {
            public readonly List<string> heard = new List<string>();
            public void First(string text, int n) { heard.Add("first " + text + n); }
            public void Throws(string text, int n) { throw new InvalidOperationException("listener-fault-" + text); }
            public void Second(string text, int n) { heard.Add("second " + text + n); }
            public void NoArguments() { heard.Add("none"); }
            public static void Static(string text, int n) { s_StaticHeard.Add(text); }
        }

        class Other
        {
            public void First(string text, int n) { }
        }

        static readonly List<string> s_StaticHeard = new List<string>();

        static RuntimeMethodHandle Handle(Type type, string name)
        {
            return type.GetMethod(name, BindingFlags.Public | BindingFlags.Instance | BindingFlags.Static).MethodHandle;
        }

        static void Invoke(object target, RuntimeMethodHandle[] methods, object[] arguments)
        {
            GCHandle handle = GCHandle.Alloc(methods);
            try
            {
                WeakListenerBindings.InvokeCallbacks(target, handle, arguments);
            }
            finally
            {
                handle.Free();
            }
        }

        [Test]
        public void CallsTheHandlesInOrderAndLogsOneThatThrows()
        {
            Listener listener = new Listener();
            Type t = typeof(Listener);
            s_StaticHeard.Clear();
            Invoke(listener, new[] { Handle(t, "First"), Handle(t, "Throws"), Handle(t, "Second"), Handle(t, "Static") },
                   new object[] { "a", 7 });
            CollectionAssert.AreEqual(new[] { "first a7", "second a7" }, listener.heard);
            CollectionAssert.AreEqual(new[] { "a" }, s_StaticHeard);
            Assert.AreEqual(1, Logged("Error Invoking VorelEvent"));
            // The prefix goes straight ahead of the exception's own message.
            Assert.AreEqual(1, Logged("Error Invoking VorelEventInvalidOperationException: listener-fault-a"));
        }

        [Test]
        public void ANullTargetOrEmptyHandleDoesNothing()
        {
            Listener listener = new Listener();
            Invoke(null, new[] { Handle(typeof(Listener), "First") }, new object[] { "a", 1 });
            WeakListenerBindings.InvokeCallbacks(listener, new GCHandle(), new object[] { "a", 1 });
            Invoke(listener, new RuntimeMethodHandle[0], null);
            CollectionAssert.IsEmpty(listener.heard);
            Assert.AreEqual(0, Logged("Error Invoking VorelEvent"));
        }

        [Test]
        public void ListenersThatDoNotFitAreLoggedAndSkipped()
        {
            Listener listener = new Listener();
            Type t = typeof(Listener);
            var rows = new[] {
                new { name = "too few arguments", methods = new[] { Handle(t, "First") }, arguments = new object[] { "a" } },
                new { name = "no argument array", methods = new[] { Handle(t, "First") }, arguments = (object[])null },
                new { name = "argument of another type", methods = new[] { Handle(t, "First") }, arguments = new object[] { 3, 1 } },
                new { name = "method of another class", methods = new[] { Handle(typeof(Other), "First") }, arguments = new object[] { "a", 1 } },
                new { name = "default handle", methods = new[] { default(RuntimeMethodHandle) }, arguments = new object[] { "a", 1 } },
            };
            int logged = 0;
            foreach (var row in rows)
            {
                Invoke(listener, row.methods, row.arguments);
                Assert.AreEqual(++logged, Logged("Error Invoking VorelEvent"), row.name);
            }
            CollectionAssert.IsEmpty(listener.heard);
            // A refused listener does not stop the list.
            Invoke(listener, new[] { Handle(t, "First"), Handle(t, "NoArguments") }, null);
            CollectionAssert.AreEqual(new[] { "none" }, listener.heard);
            Assert.AreEqual(rows.Length + 1, Logged("Error Invoking VorelEvent"));
            // A handle whose target is no method-handle array is refused as a whole.
            GCHandle wrong = GCHandle.Alloc(new object[] { "x" });
            WeakListenerBindings.InvokeCallbacks(listener, wrong, null);
            wrong.Free();
            Assert.AreEqual(rows.Length + 2, Logged("Error Invoking VorelEvent"));
        }
    }

    // CrashReport over the crash-report store, in a caches folder of the test's own; the list is read
    // once per process, so each case starts it afresh.
    [TestFixture]
    public class CrashReportListTests
    {
        string m_Root;

        static void ForgetList()
        {
            typeof(CrashReport).GetField("s_Reports", BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, null);
        }

        static string Folder() { return ApplicationCalls.CrashReportFolder(); }

        [SetUp]
        public void UseOwnCaches()
        {
            m_Root = Path.Combine(Path.GetTempPath(), "vorel-crash-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(m_Root);
            ApplicationCalls.SetCachesRoot(m_Root);
            ForgetList();
        }

        [TearDown]
        public void RestoreCaches()
        {
            ApplicationCalls.SetCachesRoot(null);
            ForgetList();
            Directory.Delete(m_Root, true);
        }

        [Test]
        public void ReportsAreListedOldestFirstAndRemoved()
        {
            foreach (string name in new[] { "a", "b", "c" })
                ApplicationCalls.WriteCrashReport(name, 0, "");
            // The store lists in directory order; the times are written in the reverse of that order,
            // so the list must be sorted to come out oldest first.
            string[] listed = (string[])typeof(CrashReport).GetMethod("GetReports", BindingFlags.NonPublic | BindingFlags.Static).Invoke(null, null);
            Assert.AreEqual(3, listed.Length);
            for (int i = 0; i < 3; i++)
                ApplicationCalls.WriteCrashReport(listed[i], 1500000300 - 100 * i, "#0 0x" + listed[i] + "\n");
            CrashReport[] all = CrashReport.allReports;
            Assert.AreEqual(3, all.Length);
            DateTime epoch = new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc);
            CollectionAssert.AreEqual(new[] { 100.0, 200.0, 300.0 }, all.Select(r => (r.time - epoch).TotalSeconds - 1500000000));
            for (int i = 0; i < 3; i++)
                StringAssert.Contains("#0 0x" + listed[2 - i], all[i].text);
            Assert.AreSame(all[2], CrashReport.newestReport);

            // Reports stored after the first use are not seen.
            ApplicationCalls.WriteCrashReport("d", 1500000400, "#0 0xd\n");
            Assert.AreEqual(3, CrashReport.allReports.Length);

            all[2].Remove();
            Assert.IsFalse(File.Exists(Path.Combine(Folder(), listed[0])));
            Assert.AreSame(all[1], CrashReport.newestReport);
            CollectionAssert.AreEqual(new[] { all[0], all[1] }, CrashReport.allReports);
            // Removing it again: the store answers false and the list stays.
            all[2].Remove();
            Assert.AreEqual(2, CrashReport.allReports.Length);

            CrashReport.RemoveAllReports();
            CollectionAssert.IsEmpty(CrashReport.allReports);
            Assert.IsNull(CrashReport.newestReport);
            CollectionAssert.AreEqual(new[] { "d" }, Directory.GetFiles(Folder()).Select(Path.GetFileName));
        }

        [Test]
        public void WithoutReportsTheNewestIsNull()
        {
            Assert.IsNull(CrashReport.newestReport);
            CollectionAssert.IsEmpty(CrashReport.allReports);
        }

        [Test]
        public void AReportTheStoreDoesNotRemoveStaysListed()
        {
            // A file the store refuses by name (it holds a backslash), and one gone from the folder.
            ApplicationCalls.WriteCrashReport("refused\\name", 1500000000, "#0 0x1\n");
            ApplicationCalls.WriteCrashReport("gone", 1500000100, "#0 0x2\n");
            CrashReport[] all = CrashReport.allReports;
            Assert.AreEqual(2, all.Length);
            File.Delete(Path.Combine(Folder(), "gone"));
            foreach (CrashReport report in all)
                report.Remove();
            CollectionAssert.AreEqual(all, CrashReport.allReports);
            Assert.IsTrue(File.Exists(Path.Combine(Folder(), "refused\\name")));
        }
    }

    // The binary formatter with GenericCollectionSurrogateSelector: lists and dictionaries round-trip
    // with their order and comparer; other types get no surrogate.
    [TestFixture]
    public class GenericCollectionSurrogateTests
    {
        static T RoundTrip<T>(T value)
        {
            BinaryFormatter formatter = new BinaryFormatter();
            formatter.SurrogateSelector = new GenericCollectionSurrogateSelector();
            using (MemoryStream stream = new MemoryStream())
            {
                formatter.Serialize(stream, value);
                stream.Position = 0;
                return (T)formatter.Deserialize(stream);
            }
        }

        [Test]
        public void ListsRoundTripInOrder()
        {
            List<int> numbers = new List<int> { 5, -1, 9, 9, 0 };
            numbers.Capacity = 16;
            CollectionAssert.AreEqual(numbers, RoundTrip(numbers));
            Assert.AreEqual(0, RoundTrip(new List<int>()).Count);
            List<string> texts = new List<string> { "a", null, "c" };
            List<string> back = RoundTrip(texts);
            CollectionAssert.AreEqual(texts, back);
            back.Add("d"); // the read list is a working list
            Assert.AreEqual(4, back.Count);
            // Lists inside lists: their elements are filled in after the outer list is read.
            var nested = new List<List<string>> { new List<string> { "a" }, null, new List<string> { "b", "c" } };
            var nestedBack = RoundTrip(nested);
            Assert.AreEqual(3, nestedBack.Count);
            CollectionAssert.AreEqual(nested[0], nestedBack[0]);
            Assert.IsNull(nestedBack[1]);
            CollectionAssert.AreEqual(nested[2], nestedBack[2]);
        }

        [Test]
        public void DictionaryOfListsKeepsItsComparer()
        {
            var map = new Dictionary<string, List<Vector3>>(StringComparer.OrdinalIgnoreCase);
            map["One"] = new List<Vector3> { new Vector3(1, 2, 3) };
            map["two"] = new List<Vector3> { new Vector3(4, 5, 6), new Vector3(-7, 8.5f, 0) };
            map["Empty"] = new List<Vector3>();
            var back = RoundTrip(map);
            Assert.AreEqual(3, back.Count);
            CollectionAssert.AreEqual(map.Keys, back.Keys);
            Assert.IsTrue(back.ContainsKey("ONE"), "the case-insensitive comparer is kept");
            CollectionAssert.AreEqual(map["two"], back["TWO"]);
            Assert.AreEqual(0, back["empty"].Count);
            var empty = RoundTrip(new Dictionary<int, string>());
            Assert.AreEqual(0, empty.Count);
        }

        [Test]
        public void OtherTypesHaveNoSurrogateAndChainingIsNotImplemented()
        {
            var selector = new GenericCollectionSurrogateSelector();
            var context = new StreamingContext(StreamingContextStates.All);
            foreach (Type type in new[] { typeof(int[]), typeof(string), typeof(HashSet<int>), typeof(KeyValuePair<int, int>) })
            {
                ISurrogateSelector found = selector;
                Assert.IsNull(selector.GetSurrogate(type, context, out found), type.Name);
                Assert.IsNull(found, type.Name);
            }
            ISurrogateSelector self;
            Assert.AreSame(ListSurrogate.Default, selector.GetSurrogate(typeof(List<float>), context, out self));
            Assert.AreSame(selector, self);
            Assert.IsInstanceOf<DictionarySurrogate<int, float>>(selector.GetSurrogate(typeof(Dictionary<int, float>), context, out self));
            Assert.AreSame(selector, self);
            Assert.Throws<NotImplementedException>(() => selector.ChainSelector(new SurrogateSelector()));
            Assert.Throws<NotImplementedException>(() => selector.GetNextSelector());
        }
    }

    // TrackedNativeRef's equality and truth, and ListElementEnumerator's walk.
    [TestFixture]
    public class SmallScriptClassTests
    {
        class Ref : TrackedNativeRef
        {
            public Ref(long pointer) { m_Ptr = new IntPtr(pointer); }
        }

        [Test]
        public void TrackedNativeRefComparesByPointer()
        {
            Ref a = new Ref(0x1234), sameAsA = new Ref(0x1234), b = new Ref(0x5678), zero = new Ref(0), none = null;
            var rows = new[] {
                new { name = "one pointer", x = (TrackedNativeRef)a, y = (TrackedNativeRef)sameAsA, equal = true },
                new { name = "two pointers", x = (TrackedNativeRef)a, y = (TrackedNativeRef)b, equal = false },
                new { name = "zero and null", x = (TrackedNativeRef)zero, y = (TrackedNativeRef)none, equal = true },
                new { name = "null and zero", x = (TrackedNativeRef)none, y = (TrackedNativeRef)zero, equal = true },
                new { name = "pointer and null", x = (TrackedNativeRef)a, y = (TrackedNativeRef)none, equal = false },
                new { name = "null and null", x = (TrackedNativeRef)none, y = (TrackedNativeRef)none, equal = true },
                new { name = "zero and pointer", x = (TrackedNativeRef)zero, y = (TrackedNativeRef)a, equal = false },
            };
            foreach (var row in rows)
            {
                Assert.AreEqual(row.equal, row.x == row.y, row.name);
                Assert.AreEqual(!row.equal, row.x != row.y, row.name);
                if ((object)row.x != null)
                    Assert.AreEqual(row.equal, row.x.Equals(row.y), row.name);
            }
            Assert.AreEqual(a.GetHashCode(), sameAsA.GetHashCode());
            Assert.AreEqual(0x1234, a.GetHashCode());
            Assert.AreEqual(unchecked((int)0x89abcdef), new Ref(0x7f0089abcdefL).GetHashCode());
            Assert.IsTrue(a);
            Assert.IsFalse(zero);
            Assert.IsFalse(none);
            // Anything that is no TrackedNativeRef compares as null.
            Assert.IsTrue(zero.Equals("text"));
            Assert.IsFalse(a.Equals("text"));
            Assert.IsTrue(zero.Equals((object)null));
        }

        [Test]
        public void ListElementEnumeratorReachesAddedElements()
        {
            List<Vector3> list = new List<Vector3> { new Vector3(1, 0, 0), new Vector3(2, 0, 0) };
            ListElementEnumerator<Vector3> walk = new ListElementEnumerator<Vector3>(list);
            List<float> seen = new List<float>();
            while (walk.MoveNext())
            {
                seen.Add(walk.Current.x);
                Assert.AreEqual(walk.Current, ((System.Collections.IEnumerator)walk).Current);
                if (list.Count < 4)
                    list.Add(new Vector3(list.Count + 1, 0, 0));
            }
            CollectionAssert.AreEqual(new[] { 1f, 2f, 3f, 4f }, seen);
            list.Add(new Vector3(9, 0, 0));
            Assert.IsFalse(walk.MoveNext(), "finished stays finished");
            Assert.Throws<NotSupportedException>(() => walk.Reset());

            ListElementEnumerator<Vector3> disposed = new ListElementEnumerator<Vector3>(list);
            Assert.IsTrue(disposed.MoveNext());
            disposed.Dispose();
            Assert.IsFalse(disposed.MoveNext());
            Assert.IsFalse(new ListElementEnumerator<Vector3>(new List<Vector3>()).MoveNext());
        }
    }

}

namespace VorelTests
{
    using PropertyAttribute = VorelEngine.PropertyAttribute;
    using RangeAttribute = VorelEngine.RangeAttribute;

    // The attributes script fields and parameters carry.
    [TestFixture]
    public class ScriptAttributeTests
    {
        [SelectionBase]
        class Decorated
        {
            [ContextMenuItem("Reset", "ResetValue")] [Tooltip("tip")] [Space(4)] [Header("Head")]
            public int first;
            [Range(5, 1)] public float ranged;
            [Multiline] public string several;
            [TextArea(10, 2)] public string area;

            public void Call([ParameterDefault("1")] [ConvenienceOverload] int x) {}
        }

        [Test]
        public void ParameterDefaultsCompareByValue()
        {
            var x = new ParameterDefaultAttribute("x");
            var alsoX = new ParameterDefaultAttribute("x");
            var none = new ParameterDefaultAttribute(null);
            var alsoNone = new ParameterDefaultAttribute(null);
            Assert.IsTrue(x.Equals(alsoX));
            Assert.AreEqual(x.GetHashCode(), alsoX.GetHashCode());
            Assert.AreEqual("x", x.Value);
            Assert.IsTrue(none.Equals(alsoNone));
            Assert.IsFalse(none.Equals(x));
            Assert.IsFalse(x.Equals(none));
            Assert.AreEqual(System.Runtime.CompilerServices.RuntimeHelpers.GetHashCode(none), none.GetHashCode());
            foreach (var a in new[] {x, none})
            {
                Assert.IsFalse(a.Equals(null));
                Assert.IsFalse(a.Equals(new TooltipAttribute("x")));
            }
        }

        [Test]
        public void FieldAttributesKeepTheirArgumentsAsGiven()
        {
            Assert.AreEqual(3, new MultilineAttribute().lines);
            Assert.AreEqual(7, new MultilineAttribute(7).lines);
            var area = new TextAreaAttribute();
            Assert.AreEqual(new[] {3, 3}, new[] {area.minLines, area.maxLines});
            area = new TextAreaAttribute(10, 2);
            Assert.AreEqual(new[] {10, 2}, new[] {area.minLines, area.maxLines});
            var range = new RangeAttribute(5, 1);
            Assert.AreEqual(new[] {5f, 1f}, new[] {range.min, range.max});
            var item = new ContextMenuItemAttribute("Reset", "ResetValue");
            Assert.AreEqual(new[] {"Reset", "ResetValue"}, new[] {item.name, item.function});
            Assert.AreEqual(4f, new SpaceAttribute(4).height);
            Assert.AreEqual("tip", new TooltipAttribute("tip").tooltip);
            var header = new HeaderAttribute("Head");
            Assert.AreEqual("Head", header.header);
            Assert.AreEqual(0, header.orderIndex);
            header.orderIndex = 3;
            Assert.AreEqual(3, header.orderIndex);
        }

        [Test]
        public void TheAttributesAreFoundOnTheMembersTheyDecorate()
        {
            Type t = typeof(Decorated);
            Assert.AreEqual(4, t.GetField("first").GetCustomAttributes(typeof(PropertyAttribute), false).Length);
            Assert.AreEqual(5f, ((RangeAttribute)t.GetField("ranged").GetCustomAttributes(typeof(RangeAttribute), false)[0]).min);
            Assert.AreEqual(3, ((MultilineAttribute)t.GetField("several").GetCustomAttributes(typeof(MultilineAttribute), false)[0]).lines);
            Assert.AreEqual(2, ((TextAreaAttribute)t.GetField("area").GetCustomAttributes(typeof(TextAreaAttribute), false)[0]).maxLines);
            Assert.AreEqual(1, t.GetCustomAttributes(typeof(SelectionBaseAttribute), false).Length);
            ParameterInfo x = t.GetMethod("Call").GetParameters()[0];
            Assert.AreEqual(new ParameterDefaultAttribute("1"), x.GetCustomAttributes(typeof(ParameterDefaultAttribute), false)[0]);
            Assert.AreEqual(1, x.GetCustomAttributes(typeof(ConvenienceOverloadAttribute), false).Length);
        }
    }

    // The security helpers, the type lookup and the small members.
    [TestFixture]
    public class SecurityAndTypeLookupTests
    {
        [TestCase(null, "")]
        [TestCase(0, "")]
        [TestCase(7, "")]
        [TestCase(8, "00 01 02 03 04 05 06 07")]
        [TestCase(10, "00 01 02 03 04 05 06 07")]
        [TestCase(1 << 20, "00 01 02 03 04 05 06 07")]
        public void FormatLeadingBytesFormatsExactlyTheFirstEight(int? length, string expected)
        {
            byte[] bytes = null;
            if (length.HasValue)
            {
                bytes = new byte[length.Value];
                for (int i = 0; i < bytes.Length; ++i)
                    bytes[i] = (byte)i;
            }
            Assert.AreEqual(expected, Security.FormatLeadingBytes(bytes));
        }

        [Test]
        public void HighBytesAreUpperCaseHexadecimal()
        {
            Assert.AreEqual("FF AB 10 00 7F 80 0A C3", Security.FormatLeadingBytes(new byte[] {0xFF, 0xAB, 0x10, 0, 0x7F, 0x80, 0x0A, 0xC3}));
        }

        [TestCase("VorelEngine.Mesh", "VorelEngine", true)]
        [TestCase("vorelengine.mesh", "VorelEngine", false)]
        [TestCase("VorelEngine.Mesh", "NoSuchAssembly", false)]
        [TestCase("VorelEngine.Mesh", "bad,,name", false)]
        [TestCase("NoSuchType", "VorelEngine", false)]
        [TestCase("", "", false)]
        [TestCase(null, null, false)]
        [TestCase("VorelEngine.Mesh", null, false)]
        [TestCase(null, "VorelEngine", false)]
        [TestCase("bad[[name", "VorelEngine", false)]
        public void GetTypeFindsOnlyAnExactNameAndNeverRaises(string typeName, string assemblyName, bool found)
        {
            Type t = null;
            Assert.DoesNotThrow(() => t = Types.GetType(typeName, assemblyName));
            Assert.AreEqual(found ? typeof(Mesh) : null, t);
        }

        [Test]
        public void FindServiceMethodAnswersAPublicMethodOfTheServiceType()
        {
            Assert.AreEqual(typeof(Security).GetMethod("FormatLeadingBytes"), Security.FindServiceMethod("FormatLeadingBytes"));
            var e = Assert.Throws<System.Security.SecurityException>(() => Security.FindServiceMethod("Nope"));
            StringAssert.EndsWith("Nope", e.Message);
            Assert.Throws<ArgumentNullException>(() => Security.FindServiceMethod(null));
        }

        [Test]
        public void TheConstantMembersAnswerInDeclarationOrder()
        {
            Assert.AreEqual(new[] {false, false, false, true, true}, new[] {
                Security.PrefetchSocketPolicy("127.0.0.1", 843), Security.IsPolicyServiceAvailable(null),
                Security.IsStreamed("x"), Security.VerifySignature(null, null), Security.LoadAndVerifyAssembly(new byte[0], "", true)});
        }

        [Test]
        public void AGameObjectIsItsOwnGameObjectAlsoWhenDestroyed()
        {
            GameObject go = new GameObject("self");
            Assert.AreSame(go, go.gameObject);
            VorelEngine.Object.DestroyImmediate(go);
            Assert.AreSame(go, go.gameObject);
        }

        [TestCase(-1)]
        [TestCase(0)]
        [TestCase(3)]
        public void ACachedArgumentCallPassesItsOwnArgument(int length)
        {
            int host = LifecycleCalls.CreateGameObject("Cached call target", true);
            try
            {
                var receiver = (VorelTests.Serialization.EventReceiver)LifecycleCalls.Instance(
                    LifecycleCalls.AddScript(host, "VorelTests.Serialization", "EventReceiver"));
                MethodInfo take = typeof(VorelTests.Serialization.EventReceiver).GetMethod("TakeFloat", BindingFlags.Instance | BindingFlags.NonPublic);
                var call = new VorelEngine.Events.CachedArgumentCall<float>(receiver, take, 2.5f);
                VorelTests.Serialization.EventHolder.calls.Clear();
                call.Invoke(length < 0 ? null : new object[length]);
                Assert.AreEqual(new[] {"float 2.5"}, VorelTests.Serialization.EventHolder.calls.ToArray());
            }
            finally
            {
                LifecycleCalls.DestroyImmediate(host);
            }
        }
    }
}
