using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // A component whose methods append to one shared log.
    public class Recorder : MonoBehaviour
    {
        public static readonly List<string> Log = new List<string>();

        public string label = "field text";
        public int Count { get { return 3; } }

        public void Hit() { Log.Add("Hit"); }
        public void Other() { Log.Add("Other"); }
        void Hidden() { Log.Add("Hidden"); }
        public int NumberOut() { Log.Add("NumberOut"); return 1; }
        public void Take(int n, string s) { Log.Add("Take " + n + " " + s); }
        public void TakeWho(Recorder who) { Log.Add("TakeWho " + (who == this)); }
        public void Throw() { throw new InvalidOperationException("thrown by the callback"); }
        public void ThrowWith(int n) { throw new InvalidOperationException("thrown with " + n); }
        void Twice() { }
        public void Generic<T>() { }
        void Twice(int n) { }

        public static void Static() { Log.Add("Static"); }
    }

    [TestFixture]
    public class UIEventCallbackTests : KitFixture
    {
        static List<string> Log { get { return Recorder.Log; } }

        [SetUp]
        public void ClearLog() { Log.Clear(); }

        static UIEventCallback.Handler Logs(string text) { return () => Log.Add(text); }

        static void Supply(UIEventCallbackParameter record, VorelEngine.Object source, string member)
        {
            record.sourceObject = source;
            record.memberName = member;
        }

        static List<UIEventCallback> ListOf(params UIEventCallback[] entries) { return new List<UIEventCallback>(entries); }

        [Test]
        public void AOneShotEntryRunsOnceAndLeaves()
        {
            var a = new UIEventCallback(Logs("a"));
            var b = new UIEventCallback(Logs("b")) { removeAfterRun = true };
            var c = new UIEventCallback(Logs("c"));
            var list = ListOf(a, b, c);
            UIEventCallback.ExecuteList(list);
            CollectionAssert.AreEqual(new[] { "a", "b", "c" }, Log);
            CollectionAssert.AreEqual(new[] { a, c }, list);
        }

        // Callbacks that change the list they run from.
        [TestCase("removes itself", new[] { "a", "b", "c", "d" }, 3)]
        [TestCase("clears the list", new[] { "a", "b" }, 0)]
        [TestCase("adds at the end", new[] { "a", "b", "c", "d", "added" }, 5)]
        [TestCase("inserts before itself", new[] { "a", "b", "c", "d" }, 5)]
        [TestCase("removes the next", new[] { "a", "b", "d" }, 3)]
        public void AListChangedWhileItRunsRunsEachEntryAtMostOnce(string change, string[] expected, int countAfter)
        {
            var list = new List<UIEventCallback>();
            int runsOfB = 0;
            UIEventCallback b = null;
            b = new UIEventCallback(() =>
            {
                Log.Add("b");
                if (++runsOfB > 3)
                    throw new InvalidOperationException("b ran again and again");
                switch (change)
                {
                    case "removes itself": UIEventCallback.RemoveEntryFromList(list, b); break;
                    case "clears the list": list.Clear(); break;
                    case "adds at the end": list.Add(new UIEventCallback(Logs("added"))); break;
                    case "inserts before itself": list.Insert(0, new UIEventCallback(Logs("inserted"))); break;
                    case "removes the next": list.RemoveAt(list.IndexOf(b) + 1); break;
                }
            });
            list.AddRange(new[] { new UIEventCallback(Logs("a")), b, new UIEventCallback(Logs("c")), new UIEventCallback(Logs("d")) });
            UIEventCallback.ExecuteList(list);
            CollectionAssert.AreEqual(expected, Log);
            Assert.AreEqual(countAfter, list.Count);
        }

        [Test]
        public void AnEntryInsertingBeforeItselfEveryTimeStillEnds()
        {
            var list = new List<UIEventCallback>();
            int runsOfA = 0;
            list.Add(new UIEventCallback(() =>
            {
                Log.Add("A");
                if (++runsOfA > 3)
                    throw new InvalidOperationException("A ran again and again");
                list.Insert(0, new UIEventCallback(Logs("B")));
            }));
            list.Add(new UIEventCallback(Logs("C")));
            UIEventCallback.ExecuteList(list);
            CollectionAssert.AreEqual(new[] { "A", "B", "C" }, Log);
        }

        [Test]
        public void RunningAWarmedListOfDelegatesAllocatesNothing()
        {
            var recorder = Add<Recorder>("R");
            int count = 0;
            var list = ListOf(new UIEventCallback(recorder.Hit), new UIEventCallback(() => ++count), new UIEventCallback(recorder, "Other"));
            UIEventCallback.ExecuteList(list);
            Log.Capacity = 1000;
            long before = Allocations.Now();
            for (int i = 0; i < 100; ++i)
                UIEventCallback.ExecuteList(list);
            Assert.AreEqual(0, Allocations.Now() - before);
            Assert.AreEqual(101, count);
        }

        [Test]
        public void AddingADelegateTwiceKeepsOneEntryAndItsMode()
        {
            var recorder = Add<Recorder>("R");
            var list = new List<UIEventCallback>();
            UIEventCallback.AddToList(list, recorder.Hit);
            UIEventCallback.AddToList(list, recorder.Hit);
            UIEventCallback.AddToListWithMode(list, recorder.Hit, true);
            Assert.AreEqual(1, list.Count);
            Assert.IsFalse(list[0].removeAfterRun);
            UIEventCallback.ExecuteList(list);
            UIEventCallback.ExecuteList(list);
            CollectionAssert.AreEqual(new[] { "Hit", "Hit" }, Log);
            Assert.IsTrue(UIEventCallback.RemoveFromList(list, recorder.Hit));
            Assert.AreEqual(0, list.Count);
        }

        [Test]
        public void AComponentsDelegateIsStoredBound()
        {
            var recorder = Add<Recorder>("R");
            var entry = new UIEventCallback(recorder.Hit);
            Assert.AreSame(recorder, entry.GetTargetComponent());
            Assert.AreEqual("Hit", entry.GetTargetMethod());
            Assert.IsTrue(entry.Equals(new UIEventCallback(recorder, "Hit")));
            Assert.IsTrue(entry.Equals((UIEventCallback.Handler)recorder.Hit));
            Assert.IsFalse(entry.Equals(new UIEventCallback(recorder, "Other")));
            Assert.IsFalse(entry.Equals(new UIEventCallback(Add<Recorder>("S"), "Hit")));
            StringAssert.StartsWith("Recorder", entry.ToString());
            StringAssert.DoesNotContain("Tarnholm", entry.ToString());
            Assert.IsTrue(entry.Run());
            CollectionAssert.AreEqual(new[] { "Hit" }, Log);
        }

        [Test]
        public void LambdasAndStaticMethodsAreRawAndEqualOnlyTheirOwnDelegate()
        {
            UIEventCallback.Handler lambda = Logs("lambda"), other = Logs("other");
            UIEventCallback.Handler staticMethod = Recorder.Static;
            foreach (UIEventCallback.Handler call in new[] { lambda, staticMethod })
            {
                var entry = new UIEventCallback(call);
                Assert.IsNull(entry.GetTargetComponent());
                Assert.IsNull(entry.GetTargetMethod());
                Assert.IsTrue(entry.IsUsable());
                Assert.IsTrue(entry.IsTargetEnabled());
                Assert.IsTrue(entry.Equals(call));
                Assert.IsFalse(entry.Equals(other));
                Assert.IsTrue(entry.Equals(new UIEventCallback(call)));
                Assert.IsFalse(entry.Equals(new UIEventCallback(other)), "two raw entries of different delegates");
                Assert.IsFalse(entry.Equals(new UIEventCallback()));
                Assert.IsNotNull(entry.ToString());
                Assert.IsTrue(entry.Run());
            }
            CollectionAssert.AreEqual(new[] { "lambda", "Static" }, Log);
            var list = ListOf(new UIEventCallback(lambda), new UIEventCallback(other));
            Assert.IsTrue(UIEventCallback.RemoveEntryFromList(list, new UIEventCallback(other)));
            Assert.IsTrue(list[0].Equals(lambda), "the other entry is removed, not the first raw one");
        }

        [TestCase("NumberOut", "NumberOut")]
        [TestCase("Missing", "Missing")]
        [TestCase("Twice", "Twice")]
        [TestCase("Generic", "Generic")]
        public void AnUnresolvableMethodLogsOnceAndNeverRuns(string method, string logged)
        {
            var recorder = Add<Recorder>("R");
            var entry = new UIEventCallback(recorder, method);
            Assert.IsFalse(entry.Run());
            Assert.IsFalse(entry.Run());
            Assert.DoesNotThrow(() => UIEventCallback.ExecuteList(ListOf(entry)));
            Assert.AreEqual(1, Errors(logged), "one error");
            CollectionAssert.IsEmpty(Log);
            if (method == "Missing")
                Assert.AreEqual(recorder.GetInstanceID(), LifecycleCalls.CapturedLogContext("Missing"), "the component is the context");
        }

        [Test]
        public void NonPublicMethodsAreFound()
        {
            var entry = new UIEventCallback(Add<Recorder>("R"), "Hidden");
            Assert.IsTrue(entry.Run());
            CollectionAssert.AreEqual(new[] { "Hidden" }, Log);
        }

        [Test]
        public void AnEmptyMethodNameWithATargetIsUnusableAndQuiet()
        {
            var entry = new UIEventCallback(Add<Recorder>("R"), "");
            Assert.IsFalse(entry.IsUsable());
            Assert.IsFalse(entry.Run());
            Assert.AreEqual(0, Errors("UIEventCallback"));
            Assert.IsTrue(entry.Equals(null));
        }

        [Test]
        public void ChangingTheMethodNameResolvesAnew()
        {
            var entry = new UIEventCallback(Add<Recorder>("R"), "Hit");
            entry.Run();
            entry.SetTargetMethod("Other");
            entry.Run();
            entry.SetTargetComponent(Add<Recorder>("S"));
            entry.Run();
            CollectionAssert.AreEqual(new[] { "Hit", "Other", "Other" }, Log);
        }

        [Test]
        public void ParameterRecordsSupplyPropertiesFieldsAndObjects()
        {
            var recorder = Add<Recorder>("R");
            var take = new UIEventCallback(recorder, "Take");
            UIEventCallbackParameter[] records = take.GetParameterSources();
            Assert.AreEqual(2, records.Length);
            Assert.AreEqual(typeof(int), records[0].parameterType);
            Assert.AreEqual(typeof(string), records[1].parameterType);
            Supply(records[0], recorder, "Count");
            Supply(records[1], recorder, "label");
            var who = new UIEventCallback(recorder, "TakeWho");
            Supply(who.GetParameterSources()[0], recorder, "");
            Assert.IsTrue(take.Run());
            Assert.IsTrue(who.Run());
            CollectionAssert.AreEqual(new[] { "Take 3 field text", "TakeWho True" }, Log);
            Assert.AreEqual(typeof(Recorder), records[0].GetValueType());
            Assert.AreEqual(typeof(void), new UIEventCallbackParameter().GetValueType());
        }

        [Test]
        public void ARecordWhoseSourceIsGoneSuppliesNull()
        {
            var recorder = Add<Recorder>("R");
            var source = Add<Recorder>("Source");
            var take = new UIEventCallback(recorder, "Take");
            UIEventCallbackParameter[] records = take.GetParameterSources();
            Supply(records[0], recorder, "Count");
            Supply(records[1], source, "label");
            take.Run();
            VorelEngine.Object.DestroyImmediate(source);
            Assert.DoesNotThrow(() => take.Run());
            CollectionAssert.AreEqual(new[] { "Take 3 field text", "Take 3 " }, Log);
        }

        [Test]
        public void AValueOfTheWrongTypeIsLoggedNotThrown()
        {
            var recorder = Add<Recorder>("R");
            var take = new UIEventCallback(recorder, "Take");
            UIEventCallbackParameter[] records = take.GetParameterSources();
            Supply(records[0], recorder, "label");
            Supply(records[1], recorder, "label");
            bool ran = false;
            Assert.DoesNotThrow(() => ran = take.Run());
            Assert.IsTrue(ran);
            Assert.AreEqual(1, Errors("Int32"));
            Assert.AreEqual(1, Errors("String"));
            CollectionAssert.IsEmpty(Log);
        }

        [TestCase("Throw")]
        [TestCase("ThrowWith")]
        public void AnExceptionOfTheCalledMethodReachesTheCaller(string method)
        {
            var recorder = Add<Recorder>("R");
            var entry = new UIEventCallback(recorder, method);
            if (method == "ThrowWith")
            {
                Supply(entry.GetParameterSources()[0], recorder, "Count");
            }
            Assert.Throws<InvalidOperationException>(() => entry.Run());
            Assert.Throws<InvalidOperationException>(() => UIEventCallback.ExecuteList(ListOf(entry)));
            Assert.AreEqual(0, Errors("UIEventCallback"));
        }

        [Test]
        public void NullEqualsOnlyAnUnusableEntryAndAllShareOneHash()
        {
            var valid = new UIEventCallback(Add<Recorder>("R"), "Hit");
            Assert.IsTrue(new UIEventCallback().Equals(null));
            Assert.IsFalse(valid.Equals(null));
            Assert.IsFalse(valid.Equals("Hit"));
            Assert.AreEqual(new UIEventCallback().GetHashCode(), valid.GetHashCode());
        }

        [Test]
        public void ACopySharesTheParameterRecords()
        {
            var recorder = Add<Recorder>("R");
            var entry = new UIEventCallback(recorder, "Take");
            UIEventCallbackParameter[] records = entry.GetParameterSources();
            var list = new List<UIEventCallback>();
            UIEventCallback.AddCopyToListWithMode(list, entry, true);
            UIEventCallback.AddCopyToList(list, entry);
            Assert.AreEqual(1, list.Count, "an equal entry is not added twice");
            UIEventCallback copy = list[0];
            Assert.AreNotSame(entry, copy);
            Assert.IsTrue(copy.removeAfterRun);
            Assert.IsFalse(entry.removeAfterRun);
            UIEventCallbackParameter[] copied = copy.GetParameterSources();
            Assert.AreNotSame(records, copied);
            Assert.AreSame(records[0], copied[0]);
            Assert.AreSame(records[1], copied[1]);
        }

        [Test]
        public void ACopyOfARawEntryAddsItsDelegate()
        {
            UIEventCallback.Handler call = Logs("raw");
            var list = new List<UIEventCallback>();
            UIEventCallback.AddCopyToListWithMode(list, new UIEventCallback(call), true);
            Assert.AreEqual(1, list.Count);
            Assert.IsTrue(list[0].Equals(call));
            Assert.IsTrue(list[0].removeAfterRun);
        }

        [Test]
        public void ANullListIsTolerated()
        {
            var recorder = Add<Recorder>("R");
            UIEventCallback.AddToList(null, recorder.Hit);
            Assert.AreEqual(1, Warnings("UIEventCallback"));
            Assert.IsFalse(UIEventCallback.IsListValid(null));
            Assert.IsFalse(UIEventCallback.RemoveFromList(null, recorder.Hit));
            Assert.IsFalse(UIEventCallback.RemoveEntryFromList(null, new UIEventCallback(recorder, "Hit")));
            Assert.DoesNotThrow(() => UIEventCallback.ExecuteList(null));
            Assert.DoesNotThrow(() => UIEventCallback.SetList(null, recorder.Hit));
            Assert.DoesNotThrow(() => UIEventCallback.SetList(null, new UIEventCallback()));
            CollectionAssert.IsEmpty(Log);
        }

        [Test]
        public void SetListReplacesTheEntriesAndValidityNeedsAUsableOne()
        {
            var recorder = Add<Recorder>("R");
            var list = ListOf(null, new UIEventCallback(), new UIEventCallback(Logs("old")));
            Assert.IsTrue(UIEventCallback.IsListValid(list));
            list.RemoveAt(2);
            Assert.IsFalse(UIEventCallback.IsListValid(list), "nulls and empty entries");
            UIEventCallback.SetList(list, recorder.Hit);
            Assert.AreEqual(1, list.Count);
            var entry = new UIEventCallback(recorder, "Other");
            UIEventCallback.SetList(list, entry);
            Assert.AreSame(entry, list[0]);
        }

        [Test]
        public void ADestroyedOrDisabledTargetIsNotUsable()
        {
            var recorder = Add<Recorder>("R");
            var entry = new UIEventCallback(recorder, "Hit");
            Assert.IsTrue(entry.IsTargetEnabled());
            recorder.enabled = false;
            Assert.IsFalse(entry.IsTargetEnabled());
            Assert.IsTrue(entry.IsUsable());
            VorelEngine.Object.DestroyImmediate(recorder);
            Assert.IsFalse(entry.IsUsable());
            Assert.IsFalse(entry.IsTargetEnabled());
            Assert.IsTrue(entry.Equals(null));
        }
    }
}
