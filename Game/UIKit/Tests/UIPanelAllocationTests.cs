using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The panels' frame loop allocates nothing once warm: neither idle frames nor a frame with
    // one refilled batch.
    [TestFixture]
    public class UIPanelAllocationTests : PanelFixture
    {
        QuadWidget changing;

        [SetUp]
        public void MakeWidgets()
        {
            for (int i = 0; i < 20; ++i)
                Quad("W" + i, i).transform.localPosition = new Vector3(i * 3, 0f, 0f);
            changing = Quad("Changing", 30);
            UIPanel second = ChildPanel("Second", root);
            second.SetDepth(1);
            Quad("Other", 0, second.gameObject);
            Frames(5);
        }

        [Test]
        public void IdleFramesAllocateNothing()
        {
            long before = Allocations.Now();
            TestCalls.RunPlayerLoopFrames(600);
            Assert.AreEqual(0, Allocations.Now() - before);
        }

        [Test]
        public void AColourChangeEveryFrameAllocatesNothing()
        {
            for (int i = 0; i < 10; ++i)
            {
                changing.SetColor(i % 2 == 0 ? Color.red : Color.green);
                TestCalls.RunPlayerLoopFrames(1);
            }
            long allocated = 0;
            for (int i = 0; i < 600; ++i)
            {
                changing.SetColor(i % 2 == 0 ? Color.red : Color.green);
                long before = Allocations.Now();
                TestCalls.RunPlayerLoopFrames(1);
                allocated += Allocations.Now() - before;
            }
            Assert.AreEqual(0, allocated);
            Assert.AreEqual(new Color32(0, 255, 0, 255), panel.drawBatches[0].mesh.colors32[20 * 4]);
        }
    }
}
