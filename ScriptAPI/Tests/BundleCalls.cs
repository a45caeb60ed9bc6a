using System.Runtime.CompilerServices;

namespace VorelTests
{
    // Internal calls for the asset-bundle tests; bodies in Runtime/Mono/Tests/BundleCalls.cpp.
    public static class BundleCalls
    {
        // A bundle packed by the test packer: "CAB-hosted" with text assets "Texts/Hello" ("hello"),
        // "Texts/Other" ("other"), "Deps/Root" ("root", needing "dep-leaf" of "CAB-hosted-deps"), a
        // game object "Prefabs/Thing" with its transform, and the main asset "main". Without a bundle
        // object the files hold the same assets and nothing else. Each variant names its files
        // apart, so that bundles of two variants can be open at once.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] MakeBundle(bool compressed, bool withBundleObject, int variant);

        // Whether a contained file of the variant is open in the persistent manager.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsFileOpen(int variant);
    }
}
