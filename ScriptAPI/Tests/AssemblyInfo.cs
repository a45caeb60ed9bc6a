// The test assembly's rows of the shared-record catalogue (natives in Runtime/Mono/Tests/TestSharedRecords.h).
[assembly: VorelEngine.SharedRecord(typeof(VorelTests.TestRecord), "TestRecord")]
[assembly: VorelEngine.SharedRecord(typeof(VorelTests.ScreenTextureRecord), "ScreenTextureRecord")]
