using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIEventForwarderTests : EventCameraFixture
    {
        [Test]
        public void GetAddsOneForwarderAndReturnsItAfterwards()
        {
            UIEventForwarder first = UIEventForwarder.Get(a.gameObject);
            Assert.AreSame(first, UIEventForwarder.Get(a.gameObject));
            Assert.AreEqual(1, a.GetComponents<UIEventForwarder>().Length);
        }

        [Test]
        public void ATapRunsThePressAndClickCallbacks()
        {
            UIEventForwarder forwarder = UIEventForwarder.Get(a.gameObject);
            var calls = new List<string>();
            forwarder.onToggle2 = (go, state) => calls.Add("press " + go.name + " " + state);
            forwarder.onPlain1 = go => calls.Add("click " + go.name);
            Tap(1, kCentreA);
            CollectionAssert.AreEqual(new[] { "press A True", "press A False", "click A" }, calls);
        }

        // (message, payload, the call expected)
        public static readonly object[] Events = {
            new object[] { UIMessages.Clicked, null, "onPlain1 A" },
            new object[] { UIMessages.DoubleClicked, null, "onPlain2 A" },
            new object[] { UIMessages.DragBegan, null, "onPlain3 A" },
            new object[] { UIMessages.HoverChanged, true, "onToggle1 A True" },
            new object[] { UIMessages.PressChanged, false, "onToggle2 A False" },
            new object[] { UIMessages.SelectionChanged, true, "onToggle3 A True" },
            new object[] { UIMessages.Scrolled, 0.25f, "onFloat A 0.25" },
            new object[] { UIMessages.Dragged, new Vector2(3f, -4f), "onVector A 3 -4" },
            new object[] { UIMessages.Dropped, "B", "onObject A B" },
            new object[] { UIMessages.KeyPressed, KeyCode.Tab, "onKey A Tab" },
        };

        [TestCaseSource("Events")]
        public void EachHandlerRunsItsCallbackWithTheObjectAndThePayload(string message, object payload, string expected)
        {
            if ("B".Equals(payload))
                payload = b.gameObject;
            UIEventForwarder forwarder = UIEventForwarder.Get(a.gameObject);
            // Nothing set: skipped without an error.
            UICamera.Notify(a.gameObject, message, payload);
            Assert.AreEqual(0, Errors(""));

            var calls = new List<string>();
            forwarder.onPlain1 = go => calls.Add("onPlain1 " + go.name);
            forwarder.onPlain2 = go => calls.Add("onPlain2 " + go.name);
            forwarder.onPlain3 = go => calls.Add("onPlain3 " + go.name);
            forwarder.onToggle1 = (go, s) => calls.Add("onToggle1 " + go.name + " " + s);
            forwarder.onToggle2 = (go, s) => calls.Add("onToggle2 " + go.name + " " + s);
            forwarder.onToggle3 = (go, s) => calls.Add("onToggle3 " + go.name + " " + s);
            forwarder.onFloat = (go, v) => calls.Add("onFloat " + go.name + " " + v.ToString(System.Globalization.CultureInfo.InvariantCulture));
            forwarder.onVector = (go, v) => calls.Add("onVector " + go.name + " " + v.x + " " + v.y);
            forwarder.onObject = (go, other) => calls.Add("onObject " + go.name + " " + other.name);
            forwarder.onKey = (go, key) => calls.Add("onKey " + go.name + " " + key);
            UICamera.Notify(a.gameObject, message, payload);
            CollectionAssert.AreEqual(new[] { expected }, calls);
        }
    }
}
