// The shared-record catalogue: every value type that crosses an internal call by value or by
// reference, with the native record of the same layout (Runtime/Mono/SharedRecords.h). The
// internal-call generator refuses a struct without a row; ScriptingTests compares the layouts.
// Rows: [assembly: VorelEngine.SharedRecord(typeof(VorelEngine.Vector3), "Vector3f")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.Vector2), "Vector2f")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.Vector3), "Vector3f")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.Quaternion), "Quaternionf")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.Vector4), "Vector4f")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.Color), "ColorRGBA")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.Matrix4x4), "ScriptingMatrix4x4")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.Touch), "Touch")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.AccelerationEvent), "AccelerationEvent")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.LocationInfo), "LocationInfo")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.SocialPlatforms.GameCenter.GcUserProfileData), "GcUserProfileData")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.SocialPlatforms.GameCenter.GcAchievementDescriptionData), "GcAchievementDescriptionData")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.SocialPlatforms.GameCenter.GcAchievementData), "GcAchievementData")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.SocialPlatforms.GameCenter.GcScoreData), "GcScoreData")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.Color32), "ColorRGBA32")]
[assembly: VorelEngine.SharedRecord(typeof(VorelEngine.WebCamDevice), "ScriptingWebCamDevice")]
