using System.Runtime.CompilerServices;

// The test script assembly marks its test internal calls with the internal RawInternalCall attribute.
[assembly: InternalsVisibleTo("VorelScriptingTests")]
