using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // SystemInfo against the platform services' device facts and the device's capabilities.
    [TestFixture]
    public class SystemInfoTests
    {
        [Test]
        public void DeviceFactsAreThePlatformServices()
        {
            Assert.AreEqual(ApplicationCalls.NativeDeviceText(0), SystemInfo.operatingSystem);
            Assert.AreEqual(ApplicationCalls.NativeDeviceText(1), SystemInfo.processorType);
            Assert.AreEqual(ApplicationCalls.NativeDeviceText(2), SystemInfo.deviceUniqueIdentifier);
            Assert.AreEqual(ApplicationCalls.NativeDeviceText(3), SystemInfo.deviceName);
            Assert.AreEqual(ApplicationCalls.NativeDeviceText(4), SystemInfo.deviceModel);
            Assert.AreEqual(ApplicationCalls.NativeDeviceNumber(0), SystemInfo.processorCount);
            Assert.AreEqual(ApplicationCalls.NativeDeviceNumber(1), SystemInfo.systemMemorySize);
            Assert.AreEqual(ApplicationCalls.NativeDeviceNumber(2) != 0, SystemInfo.supportsVibration);
            Assert.Greater(SystemInfo.processorCount, 0);
            Assert.IsTrue(SystemInfo.supportsAccelerometer);
            Assert.IsTrue(SystemInfo.supportsLocationService);
            Assert.AreEqual(1, SystemInfo.deviceType);
            Assert.AreEqual(-1, SystemInfo.graphicsPixelFillrate);
            Assert.IsTrue(SystemInfo.supportsVertexPrograms);
            Assert.IsFalse(SystemInfo.supportsShadows, "no shadow renderer yet");
        }

        [Test]
        public void GraphicsAnswersAreTheDevicesCapabilities()
        {
            ApplicationCalls.SetTestGraphicsCaps(false);
            try
            {
                bool rt = ApplicationCalls.NativeDeviceNumber(3) != 0;
                Assert.AreEqual("Test Renderer", SystemInfo.graphicsDeviceName);
                Assert.AreEqual("Test Vendor", SystemInfo.graphicsDeviceVendor);
                Assert.AreEqual("OpenGL ES 2.0 test", SystemInfo.graphicsDeviceVersion);
                Assert.AreEqual(77, SystemInfo.graphicsDeviceID);
                Assert.AreEqual(88, SystemInfo.graphicsDeviceVendorID);
                Assert.AreEqual(63, SystemInfo.graphicsMemorySize, "truncated toward zero");
                Assert.AreEqual(30, SystemInfo.graphicsShaderLevel);
                Assert.AreEqual(4096, SystemInfo.maxTextureSize);
                Assert.AreEqual(2, SystemInfo.npotSupport);
                Assert.IsTrue(SystemInfo.supportsStencil);
                Assert.IsFalse(SystemInfo.supports3DTextures);
                Assert.IsFalse(SystemInfo.supportsInstancing);
                Assert.IsFalse(SystemInfo.supportsComputeShaders);
                Assert.IsFalse(SystemInfo.supportsSparseTextures);
                Assert.AreEqual(rt, SystemInfo.supportsRenderTextures);
                Assert.AreEqual(rt, SystemInfo.supportsRenderToCubemap);
                Assert.AreEqual(rt, SystemInfo.supportsImageEffects);
                Assert.AreEqual(rt ? 4 : 0, SystemInfo.supportedRenderTargetCount);
                Assert.AreEqual(rt, SystemInfo.SupportsRenderTextureFormat(20));
                Assert.IsFalse(SystemInfo.SupportsRenderTextureFormat(19));
            }
            finally
            {
                ApplicationCalls.SetTestGraphicsCaps(true);
            }
        }

        [TestCase(21)]
        [TestCase(-1)]
        public void FormatsOutsideTheRangeRaise(int format)
        {
            ArgumentException e = Assert.Throws<ArgumentException>(() => SystemInfo.SupportsRenderTextureFormat(format));
            Assert.AreEqual("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat", e.Message);
        }
    }
}
