using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIPanelTests : PanelFixture
    {
        [Test]
        public void OneWidgetMakesOneBatch()
        {
            QuadWidget a = Quad("A", 1);
            Frames(2);
            Assert.AreSame(panel, a.panel);
            Assert.AreEqual(1, panel.drawBatches.count);
            Assert.AreEqual(2, panel.drawBatches[0].GetTriangleCount());
            Assert.AreEqual(3000, panel.drawBatches[0].GetFinalRenderQueue());
        }
    }
}
