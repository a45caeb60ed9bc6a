using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // Receives the message senders' message and logs "<receiver> got <message> from <sender>".
    public class SenderLog : MonoBehaviour
    {
        public static readonly List<string> log = new List<string>();

        void OnButton(GameObject sender) { log.Add(name + " got OnButton from " + (sender != null ? sender.name : "null")); }
    }

    // Relays, message senders, callback sets and the click activator, over a target object with an
    // event recorder; the events reach the source through the event camera's delivery.
    [TestFixture]
    public class UIEventRelayTests : ButtonFixture
    {
        GameObject source, target;

        [SetUp]
        public void MakeObjects()
        {
            EventRecorder.log.Clear();
            EventRecorder.reaction = null;
            SenderLog.log.Clear();
            source = Make("Source");
            target = Make("Target");
            target.AddComponent<EventRecorder>();
        }

        [TearDown]
        public void DropReaction() { EventRecorder.reaction = null; }

        static void AssertLog(params string[] expected)
        {
            CollectionAssert.AreEqual(expected, EventRecorder.Texts(), string.Join(" | ", EventRecorder.Texts().ToArray()));
        }

        UIEventRelay Relay(GameObject from, GameObject to)
        {
            var relay = from.AddComponent<UIEventRelay>();
            relay.relayTarget = to;
            return relay;
        }

        [Test]
        public void AHoverRelayResendsBothEdgesAndAClearFlagNothing()
        {
            UIEventRelay relay = Relay(source, target);
            relay.relayHover = true;
            UICamera.Notify(source, UIMessages.HoverChanged, true);
            UICamera.Notify(source, UIMessages.HoverChanged, false);
            AssertLog("Target HoverChanged(True)", "Target HoverChanged(False)");
            relay.relayHover = false;
            UICamera.Notify(source, UIMessages.HoverChanged, true);
            UICamera.Notify(source, UIMessages.PressChanged, true);
            AssertLog("Target HoverChanged(True)", "Target HoverChanged(False)");
        }

        // (message, payload, the flag, what the target records)
        public static readonly object[] Relayed = {
            new object[] { UIMessages.PressChanged, true, "relayPress", "Target PressChanged(True)" },
            new object[] { UIMessages.SelectionChanged, false, "relaySelect", "Target SelectionChanged(False)" },
            new object[] { UIMessages.Dragged, new Vector2(3f, -2f), "relayDrag", "Target Dragged(3, -2)" },
            new object[] { UIMessages.Scrolled, 0.5f, "relayScroll", "Target Scrolled(0.5)" },
            new object[] { UIMessages.Dropped, "Dragged", "relayDrop", "Target Dropped(Dragged)" },
            new object[] { UIMessages.Clicked, null, "relayClick", "Target Clicked()" },
            new object[] { UIMessages.DoubleClicked, null, "relayDoubleClick", "Target DoubleClicked()" },
            new object[] { UIMessages.Signalled, null, "relaySignal", "Target Signalled()" },
        };

        [TestCaseSource("Relayed")]
        public void EachRelayedEventKeepsItsParameter(string message, object payload, string flag, string expected)
        {
            if ("Dragged".Equals(payload))
                payload = Make("Dragged");
            UIEventRelay relay = Relay(source, target);
            UICamera.Notify(source, message, payload);
            AssertLog();
            typeof(UIEventRelay).GetField(flag).SetValue(relay, true);
            UICamera.Notify(source, message, payload);
            AssertLog(expected);
            AssertQuiet();
        }

        [Test]
        public void ARelayedEventArrivesDuringAnotherDeliveryAndTheCatchAllGetsNoCopy()
        {
            UIEventRelay relay = Relay(source, target);
            relay.relayClick = true;
            GameObject catchAll = Make("CatchAll");
            catchAll.AddComponent<EventRecorder>();
            UICamera.catchAllTarget = catchAll;
            UICamera.Notify(source, UIMessages.Clicked, null);
            CollectionAssert.AreEquivalent(new[] { "Target Clicked()", "CatchAll Clicked()" }, EventRecorder.Texts());
            Assert.IsFalse(UICamera.notifying);
        }

        [Test]
        public void RelaysAimedAtThemselvesOrAtEachOtherSendOnceAndTheRunGoesOn()
        {
            GameObject self = Make("Self");
            self.AddComponent<EventRecorder>();
            Relay(self, self).relayHover = true;
            UICamera.Notify(self, UIMessages.HoverChanged, true);
            // The event camera's delivery and the relay's one copy.
            AssertLog("Self HoverChanged(True)", "Self HoverChanged(True)");

            EventRecorder.log.Clear();
            source.AddComponent<EventRecorder>();
            Relay(source, target).relayHover = true;
            Relay(target, source).relayHover = true;
            UICamera.Notify(source, UIMessages.HoverChanged, false);
            // Source to target, target back to source; the source's relay, still sending, drops it.
            AssertLog("Source HoverChanged(False)", "Target HoverChanged(False)", "Source HoverChanged(False)");
            EventRecorder.log.Clear();
            UICamera.Notify(target, UIMessages.HoverChanged, true);
            AssertLog("Target HoverChanged(True)", "Source HoverChanged(True)", "Target HoverChanged(True)");
        }

        [Test]
        public void ADestroyedRelayTargetSendsNothing()
        {
            UIEventRelay relay = Relay(source, Make("Gone"));
            relay.relayClick = true;
            VorelEngine.Object.DestroyImmediate(relay.relayTarget);
            UICamera.Notify(source, UIMessages.Clicked, null);
            AssertLog();
            AssertQuiet();
        }

        // ---- message senders

        UIMessageSender Sender(UIMessageTrigger trigger)
        {
            var sender = source.AddComponent<UIMessageSender>();
            sender.messageTarget = target;
            sender.messageName = "OnButton";
            sender.trigger = trigger;
            target.AddComponent<SenderLog>();
            Frames(1);
            return sender;
        }

        // Every event a sender listens to, in order: which of them sends for the trigger.
        static readonly object[][] kSenderEvents = {
            new object[] { UIMessages.Clicked, null }, new object[] { UIMessages.HoverChanged, true },
            new object[] { UIMessages.HoverChanged, false }, new object[] { UIMessages.PressChanged, true },
            new object[] { UIMessages.PressChanged, false }, new object[] { UIMessages.DoubleClicked, null },
        };

        [TestCase(UIMessageTrigger.Click, 0)]
        [TestCase(UIMessageTrigger.HoverOn, 1)]
        [TestCase(UIMessageTrigger.HoverOff, 2)]
        [TestCase(UIMessageTrigger.Press, 3)]
        [TestCase(UIMessageTrigger.Release, 4)]
        [TestCase(UIMessageTrigger.DoubleClick, 5)]
        public void ASenderSendsOnItsTriggerAlone(UIMessageTrigger trigger, int sendingEvent)
        {
            UIMessageSender sender = Sender(trigger);
            var sentAt = new List<int>();
            for (int i = 0; i < kSenderEvents.Length; ++i)
            {
                int before = SenderLog.log.Count;
                UICamera.Notify(source, (string)kSenderEvents[i][0], kSenderEvents[i][1]);
                if (SenderLog.log.Count != before)
                    sentAt.Add(i);
            }
            CollectionAssert.AreEqual(new[] { sendingEvent }, sentAt);
            CollectionAssert.AreEqual(new[] { "Target got OnButton from Source" }, SenderLog.log);
            sender.enabled = false;
            foreach (object[] e in kSenderEvents)
                UICamera.Notify(source, (string)e[0], e[1]);
            Assert.AreEqual(1, SenderLog.log.Count, "a disabled sender sends nothing");
        }

        [TestCase(null)]
        [TestCase("")]
        public void AnEmptyMessageNameNeverSendsNorDefaultsTheTarget(string messageName)
        {
            var sender = source.AddComponent<UIMessageSender>();
            sender.messageName = messageName;
            source.AddComponent<SenderLog>();
            UICamera.Notify(source, UIMessages.Clicked, null);
            sender.DispatchMessage();
            CollectionAssert.IsEmpty(SenderLog.log);
            Assert.IsTrue(ReferenceEquals(sender.messageTarget, null));
        }

        [Test]
        public void WithoutATargetTheSenderMessagesItsOwnObjectAndKeepsIt()
        {
            var sender = source.AddComponent<UIMessageSender>();
            sender.messageName = "OnButton";
            source.AddComponent<SenderLog>();
            UICamera.Notify(source, UIMessages.Clicked, null);
            CollectionAssert.AreEqual(new[] { "Source got OnButton from Source" }, SenderLog.log);
            Assert.AreSame(source, sender.messageTarget);
        }

        [Test]
        public void TheWholeHierarchyGetsTheMessageButItsInactiveObjects()
        {
            UIMessageSender sender = Sender(UIMessageTrigger.Click);
            sender.wholeHierarchy = true;
            GameObject child = MakeChild("Child", target);
            GameObject grandchild = MakeChild("Grandchild", child);
            GameObject hidden = MakeChild("Hidden", target);
            GameObject belowHidden = MakeChild("BelowHidden", hidden);
            foreach (GameObject g in new[] { child, grandchild, hidden, belowHidden })
                g.AddComponent<SenderLog>();
            hidden.SetActive(false);
            UICamera.Notify(source, UIMessages.Clicked, null);
            CollectionAssert.AreEquivalent(new[] { "Target got OnButton from Source", "Child got OnButton from Source",
                                                   "Grandchild got OnButton from Source" },
                                           SenderLog.log);
        }

        // (scheme, the selection sends the hover-on message)
        [TestCase(UIInputScheme.Mouse, false)]
        [TestCase(UIInputScheme.Touch, false)]
        [TestCase(UIInputScheme.Gamepad, true)]
        public void OnlyAKeyOrGamepadSelectionCountsAsHover(UIInputScheme scheme, bool sends)
        {
            Sender(UIMessageTrigger.HoverOn);
            UICamera.inputScheme = scheme;
            UICamera.Notify(source, UIMessages.SelectionChanged, true);
            Assert.AreEqual(sends ? 1 : 0, SenderLog.log.Count);
        }

        [Test]
        public void ASenderEnabledUnderTheMouseSendsItsHoverMessageAtOnce()
        {
            UIMessageSender sender = Sender(UIMessageTrigger.HoverOn);
            sender.enabled = false;
            UICamera.rayTarget = source;
            sender.enabled = true;
            Assert.AreEqual(1, SenderLog.log.Count);
            // Before its start it waits.
            var late = Make("Late").AddComponent<UIMessageSender>();
            UICamera.rayTarget = late.gameObject;
            late.messageTarget = target;
            late.messageName = "OnButton";
            late.trigger = UIMessageTrigger.HoverOn;
            late.enabled = false;
            late.enabled = true;
            Assert.AreEqual(1, SenderLog.log.Count);
        }

        // ---- callback sets

        // (message, payload, the list that runs)
        public static readonly object[] Edges = {
            new object[] { UIMessages.HoverChanged, true, "hoverOnCallbacks" },
            new object[] { UIMessages.HoverChanged, false, "hoverOffCallbacks" },
            new object[] { UIMessages.PressChanged, true, "pressCallbacks" },
            new object[] { UIMessages.PressChanged, false, "releaseCallbacks" },
            new object[] { UIMessages.SelectionChanged, true, "selectCallbacks" },
            new object[] { UIMessages.SelectionChanged, false, "deselectCallbacks" },
            new object[] { UIMessages.Clicked, null, "clickCallbacks" },
            new object[] { UIMessages.DoubleClicked, null, "doubleClickCallbacks" },
            new object[] { UIMessages.DragEntered, "Source", "dragEnterCallbacks" },
            new object[] { UIMessages.DragExited, "Source", "dragExitCallbacks" },
        };

        [TestCaseSource("Edges")]
        public void EachEventEdgeRunsItsOwnList(string message, object payload, string listName)
        {
            if ("Source".Equals(payload))
                payload = source;
            var set = source.AddComponent<UIEventCallbackSet>();
            var ran = new List<string>();
            foreach (System.Reflection.FieldInfo field in typeof(UIEventCallbackSet).GetFields())
            {
                if (field.FieldType != typeof(List<UIEventCallback>))
                    continue;
                string name = field.Name;
                UIEventCallback.AddToList((List<UIEventCallback>)field.GetValue(set), () => {
                    ran.Add(name + (UIEventCallbackSet.currentSet == set ? " (current)" : ""));
                });
            }
            UICamera.Notify(source, message, payload);
            CollectionAssert.AreEqual(new[] { listName + " (current)" }, ran);
            Assert.IsNull(UIEventCallbackSet.currentSet);
        }

        [Test]
        public void AnEventCausedFromInsideACallbackRunsNoOtherSet()
        {
            var first = source.AddComponent<UIEventCallbackSet>();
            var second = target.AddComponent<UIEventCallbackSet>();
            var ran = new List<string>();
            UIEventCallback.AddToList(first.clickCallbacks, () => {
                ran.Add("first");
                target.SendMessage(UIMessages.Clicked);
            });
            UIEventCallback.AddToList(second.clickCallbacks, () => ran.Add("second"));
            UICamera.Notify(source, UIMessages.Clicked, null);
            CollectionAssert.AreEqual(new[] { "first" }, ran);
            UICamera.Notify(target, UIMessages.Clicked, null);
            CollectionAssert.AreEqual(new[] { "first", "second" }, ran);
        }

        [Test]
        public void ACallbackThatThrowsLeavesTheOtherSetsRunning()
        {
            var first = source.AddComponent<UIEventCallbackSet>();
            var second = target.AddComponent<UIEventCallbackSet>();
            int runs = 0;
            UIEventCallback.AddToList(first.pressCallbacks, () => { throw new InvalidOperationException("press failed"); });
            UIEventCallback.AddToList(second.pressCallbacks, () => ++runs);
            UICamera.Notify(source, UIMessages.PressChanged, true);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("press failed", -1), "the dispatch logged it");
            Assert.IsNull(UIEventCallbackSet.currentSet);
            UICamera.Notify(target, UIMessages.PressChanged, true);
            Assert.AreEqual(1, runs);
        }

        // ---- click activator

        [Test]
        public void AClickActivatorHidesItsTargetAndASecondClickKeepsItHidden()
        {
            var activator = source.AddComponent<UIClickActivator>();
            activator.activationTarget = target;
            activator.activateState = false;
            UICamera.Notify(source, UIMessages.Clicked, null);
            Assert.IsFalse(target.activeSelf);
            UICamera.Notify(source, UIMessages.Clicked, null);
            Assert.IsFalse(target.activeSelf);
            activator.activateState = true;
            UICamera.Notify(source, UIMessages.Clicked, null);
            Assert.IsTrue(target.activeSelf);
            VorelEngine.Object.DestroyImmediate(target);
            UICamera.Notify(source, UIMessages.Clicked, null);
            AssertQuiet();
        }
    }
}
