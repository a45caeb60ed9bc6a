using System;
using NUnit.Framework;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // The GL calls on the recording device: the matrix stack and its limits, the model-view
    // matrix, immediate-mode shapes, the viewport's rounding, the GPU projection and clears.
    [TestFixture]
    public class GLTests
    {
        private static int Logged(string text) { return LifecycleCalls.CapturedLogCount(text, 1); }

        private static Matrix4x4 Translation(float x) { return Matrix4x4.TRS(new Vector3(x, 0, 0), Quaternion.identity, new Vector3(1, 1, 1)); }
        private static Matrix4x4 Scaling(float s) { return Matrix4x4.Scale(new Vector3(s, s, s)); }

        [SetUp]
        public void Start()
        {
            // Every case starts at the bottom of the stacks with identity matrices.
            LifecycleCalls.StartLogCapture();
            GL.modelview = Matrix4x4.identity;
            GL.LoadProjectionMatrix(Matrix4x4.identity);
        }

        [TearDown]
        public void Restore()
        {
            RenderTexture.active = null;
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void MatrixStackKeepsFifteenPushesAndRefusesMore()
        {
            // pushes of the case; each push i stores view Translation(i), world Translation(100 i),
            // projection Scaling(i + 1); after them the state is changed and one pop follows.
            // pushes, "full" messages, pushed state the pop restores
            int[][] cases = {new[] {1, 0, 1}, new[] {15, 0, 15}, new[] {16, 3, 15}};
            foreach (int[] row in cases)
            {
                int pushes = row[0];
                LifecycleCalls.StartLogCapture();
                for (int i = 1; i <= pushes; ++i)
                {
                    GL.modelview = Translation(i);
                    GL.MultMatrix(Translation(100 * i));
                    GL.LoadProjectionMatrix(Scaling(i + 1));
                    GL.PushMatrix();
                }
                Assert.AreEqual(row[1], Logged("Matrix stack full depth reached"), pushes + " pushes");
                GL.modelview = Translation(-7);
                GL.LoadProjectionMatrix(Scaling(-7));
                GL.PopMatrix();
                int restored = row[2];
                Assert.AreEqual(Translation(restored) * Translation(100 * restored), GL.modelview, pushes + " pushes: view and world");
                Assert.AreEqual(Scaling(restored + 1), RenderCalls.DeviceProjection(), pushes + " pushes: projection");
                for (int i = 1; i < Math.Min(pushes, 15); ++i)
                    GL.PopMatrix();
                Assert.AreEqual(0, Logged("Matrix stack empty"), pushes + " pushes: popped back to the bottom exactly");
            }
        }

        [Test]
        public void PopWithoutPushLogsPerStackAndLoadsTheBottom()
        {
            // The bottom slots hold what the last push from depth 1 stored (the identity at
            // start-up, before any push).
            foreach (float bottom in new[] {9.0f, 0.0f})
            {
                GL.modelview = Translation(bottom);
                GL.MultMatrix(Translation(10 * bottom));
                GL.LoadProjectionMatrix(bottom == 0 ? Matrix4x4.identity : Scaling(bottom));
                GL.PushMatrix();
                GL.PopMatrix();
                LifecycleCalls.StartLogCapture();
                GL.modelview = Translation(3);
                GL.MultMatrix(Translation(4));
                GL.LoadProjectionMatrix(Scaling(2));
                GL.PopMatrix();
                Assert.AreEqual(3, Logged("Matrix stack empty"), "one message per stack");
                Assert.AreEqual(Translation(11 * bottom), GL.modelview, "bottom " + bottom);
                Assert.AreEqual(bottom == 0 ? Matrix4x4.identity : Scaling(bottom), RenderCalls.DeviceProjection(), "bottom " + bottom);
            }
        }

        [Test]
        public void ModelViewIsViewTimesWorld()
        {
            GL.modelview = Translation(2);
            GL.MultMatrix(Translation(5));
            Assert.AreEqual(Translation(7), GL.modelview);
            GL.MultMatrix(Translation(1));
            Assert.AreEqual(Translation(3), GL.modelview, "the world matrix is replaced, not multiplied");
            GL.LoadIdentity();
            Assert.AreEqual(Matrix4x4.identity, GL.modelview, "identity view also resets the world");
        }

        [Test]
        public void BeginTakesFourModes()
        {
            // script mode, device shape
            int[][] modes = {new[] {GL.TRIANGLES, 0}, new[] {GL.TRIANGLE_STRIP, 1}, new[] {GL.QUADS, 2}, new[] {GL.LINES, 3}};
            foreach (int[] row in modes)
            {
                RenderCalls.ClearDeviceLog();
                GL.Begin(row[0]);
                GL.Vertex3(0, 0, 0);
                GL.End();
                Assert.AreEqual(1, RenderCalls.DeviceLogCount("ImmediateBegin(" + row[1] + ")"), "mode " + row[0]);
                Assert.AreEqual(1, RenderCalls.DeviceLogCount("ImmediateEnd()"), "mode " + row[0]);
            }
            foreach (int mode in new[] {0, 2, 3, 6, 8})
            {
                RenderCalls.ClearDeviceLog();
                var ex = Assert.Throws<VorelException>(() => GL.Begin(mode), "mode " + mode);
                Assert.AreEqual("Invalid mode for GL.Begin", ex.Message);
                Assert.AreEqual(0, RenderCalls.DeviceLogCount("ImmediateBegin(" + mode + ")"));
            }
        }

        [Test]
        public void ViewportRoundsPositionDownAndSizeByTruncation()
        {
            var target = new RenderTexture(64, 64, 0);
            try
            {
                // With a render texture active the rectangle is not flipped.
                RenderTexture.active = target;
                // rectangle, expected x, y, width, height
                object[][] cases =
                {
                    new object[] {new Rect(1.5f, 2.49f, 10.5f, 20.4f), new Rect(2, 2, 11, 20)},
                    new object[] {new Rect(-1.5f, -0.6f, 3.4f, 0.6f), new Rect(-1, -1, 3, 1)},
                    new object[] {new Rect(-2.7f, 0, -0.7f, 5.5f), new Rect(-3, 0, 0, 6)},
                };
                foreach (object[] row in cases)
                {
                    GL.Viewport((Rect)row[0]);
                    Assert.AreEqual((Rect)row[1], RenderCalls.DeviceViewport(), row[0].ToString());
                }
            }
            finally
            {
                RenderTexture.active = null;
                Object.DestroyImmediate(target);
            }
        }

        [Test]
        public void GPUProjectionMapsDepthAndFlipsForTextures()
        {
            var proj = new Matrix4x4();
            for (int i = 0; i < 16; ++i)
                proj[i] = i * 0.5f - 3.0f;
            foreach (bool intoTexture in new[] {false, true})
            {
                Matrix4x4 expected = proj;
                for (int column = 0; column < 4; ++column)
                {
                    if (intoTexture)
                        expected[1, column] = -proj[1, column];
                    expected[2, column] = (proj[2, column] + proj[3, column]) * 0.5f;
                }
                Assert.AreEqual(expected, GL.GetGPUProjectionMatrix(proj, intoTexture), "into texture " + intoTexture);
            }
        }

        [Test]
        public void ClearSelectsItsBuffers()
        {
            // clear depth, clear colour, device flags
            object[][] cases =
            {
                new object[] {true, false, 6},
                new object[] {false, true, 1},
                new object[] {true, true, 7},
            };
            foreach (object[] row in cases)
            {
                RenderCalls.ClearDeviceLog();
                GL.Clear((bool)row[0], (bool)row[1], new Color(0.25f, 0.5f, 0.75f, 1), 0.5f);
                Assert.AreEqual(1, RenderCalls.DeviceLogCount("Clear(" + row[2] + ", 0.25, 0.5, 0.75, 1, 0.5, 0)"),
                                "depth " + row[0] + ", colour " + row[1]);
            }
        }

        [Test]
        public void InvalidateStateKeepsTheMatrices()
        {
            GL.modelview = Translation(2);
            GL.MultMatrix(Translation(3));
            GL.LoadProjectionMatrix(Scaling(4));
            GL.InvalidateState();
            Assert.AreEqual(Translation(5), GL.modelview);
            Assert.AreEqual(Scaling(4), RenderCalls.DeviceProjection());
            Assert.AreEqual(0, Logged("Matrix stack"));

            bool wire = GL.wireframe;
            GL.wireframe = !wire;
            Assert.AreEqual(!wire, GL.wireframe);
            GL.wireframe = wire;
        }
    }
}
