using System;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Display without the platform's display list (the test host has no screens): the placeholder
    // display, the list recreation the platform calls by name, and handles that are not displays.
    [TestFixture]
    public class DisplayTests
    {
        static void CallStatic(string name, params object[] arguments)
        {
            typeof(Display).GetMethod(name, BindingFlags.NonPublic | BindingFlags.Static).Invoke(null, arguments);
        }

        static Display WithHandle(long handle)
        {
            return (Display)Activator.CreateInstance(typeof(Display), BindingFlags.NonPublic | BindingFlags.Instance, null,
                                                     new object[] { new IntPtr(handle) }, null);
        }

        [Test]
        public void BeforeThePlatformsListOnePlaceholderDisplay()
        {
            Assert.AreEqual(1, Display.displays.Length);
            Assert.AreSame(Display.displays[0], Display.main);
            Assert.AreEqual(0, Display.main.renderingWidth);
            Assert.AreEqual(0, Display.main.systemHeight);
        }

        [Test]
        public void ARecreatedListNotifiesOnlyWhenFired()
        {
            Display[] before = Display.displays;
            Display mainBefore = Display.main;
            int calls = 0;
            Display.DisplaysUpdatedDelegate count = () => ++calls;
            Display.onDisplaysUpdated += count;
            try
            {
                CallStatic("RecreateDisplayList", (object)new IntPtr[] { new IntPtr(0x1000), new IntPtr(0x2000) });
                Assert.AreEqual(2, Display.displays.Length);
                Assert.AreSame(Display.displays[0], Display.main);
                Assert.AreEqual(0, calls);
                CallStatic("FireDisplaysUpdated");
                Assert.AreEqual(1, calls);
                Assert.Throws<TargetInvocationException>(() => CallStatic("RecreateDisplayList", (object)new IntPtr[0]));
            }
            finally
            {
                Display.onDisplaysUpdated -= count;
                Display.displays = before;
                Display.main = mainBefore;
            }
            CallStatic("FireDisplaysUpdated");
            Assert.AreEqual(1, calls);
        }

        [TestCase(0L)]
        [TestCase(0x7f00dead0000L)]
        [TestCase(-1L)]
        public void AHandleThatIsNoCurrentDisplayAnswersNothing(long handle)
        {
            Display display = WithHandle(handle);
            Assert.AreEqual(0, display.renderingWidth);
            Assert.AreEqual(0, display.renderingHeight);
            Assert.AreEqual(0, display.systemWidth);
            Assert.AreEqual(0, display.systemHeight);
            Assert.AreEqual(IntPtr.Zero, display.colorBuffer.m_BufferPtr);
            Assert.AreEqual(IntPtr.Zero, display.depthBuffer.m_BufferPtr);
            display.SetRenderingResolution(320, 200);
            display.Activate();
            Assert.AreEqual(0, display.renderingWidth);
        }
    }
}
