#pragma once

// The common class table: managed classes and methods that native code needs constantly, filled
// after every assembly load. X(index, kind, namespace, class, method). Kinds: R required class,
// O optional class, M required method, P optional method, N class by namespace, E engine class by
// name, ENUM the core library's Enum class, FLOATARRAY the array class of entry 34, NONE empty.
#define VOREL_COMMON_SCRIPTING_CLASSES(X) \
    X(0, R, "VorelEngine", MonoBehaviour, "") X(1, R, "VorelEngine", Component, "") \
    X(2, R, "VorelEngine", ScriptableObject, "") X(3, R, "VorelEngine", Vector2, "") \
    X(4, R, "VorelEngine", Vector3, "") X(5, R, "VorelEngine", Vector4, "") X(6, R, "VorelEngine", Rect, "") \
    X(7, R, "VorelEngine", RectOffset, "") X(8, R, "VorelEngine", Quaternion, "") \
    X(9, R, "VorelEngine", Matrix4x4, "") X(10, R, "VorelEngine", Bounds, "") X(11, R, "VorelEngine", Resolution, "") \
    X(12, R, "VorelEngine", Particle, "") X(13, R, "VorelEngine", Color, "") X(14, R, "VorelEngine", Color32, "") \
    X(15, O, "VorelEngine", RaycastHit, "") X(16, O, "VorelEngine", RaycastHit2D, "") \
    X(17, O, "VorelEngine", AnimationState, "") X(18, O, "VorelEngine", Collider, "") \
    X(19, R, "VorelEngine", Camera, "") X(20, R, "VorelEngine", RenderTexture, "") \
    X(21, R, "VorelEngine", LayerMask, "") X(22, R, "VorelEngine", SerializeField, "") \
    X(23, ENUM, "System", Enum, "") X(24, R, "System.Collections", IEnumerator, "") \
    X(25, R, "System", Object, "") X(26, R, "System", IntPtr, "") X(27, R, "System", UInt16, "") \
    X(28, R, "System", UInt32, "") X(29, R, "System", Int16, "") X(30, R, "System", MulticastDelegate, "") \
    X(31, R, "System", Byte, "") X(32, R, "System", Int32, "") X(33, R, "System", String, "") \
    X(34, R, "System", Single, "") X(35, R, "System", Double, "") X(36, R, "VorelEngine", WaitForSeconds, "") \
    X(37, R, "VorelEngine", WaitForFixedUpdate, "") X(38, R, "VorelEngine", WaitForEndOfFrame, "") \
    X(39, R, "VorelEngine", CharacterInfo, "") X(40, M, "VorelEngine", Font, "InvokeFontTextureRebuildCallback_Internal") \
    X(41, R, "VorelEngine", AssetBundleCreateRequest, "") X(42, O, "VorelEngine", WWW, "") \
    X(43, O, "VorelEngine", Mesh, "") X(44, R, "VorelEngine", Coroutine, "") X(45, O, "VorelEngine", Collision, "") \
    X(46, O, "VorelEngine", ContactPoint, "") X(47, O, "VorelEngine", ControllerColliderHit, "") \
    X(48, O, "VorelEngine", Collision2D, "") X(49, O, "VorelEngine", ContactPoint2D, "") \
    X(50, R, "VorelEngine", Event, "") X(51, R, "VorelEngine", Object, "") X(52, E, "VorelEngine", HideInInspector, "") \
    X(53, E, "VorelEngine", SerializePrivateVariables, "") X(54, R, "VorelEngine", ISerializationCallbackReceiver, "") \
    X(55, M, "VorelEngine", ISerializationCallbackReceiver, "OnBeforeSerialize") \
    X(56, M, "VorelEngine", ISerializationCallbackReceiver, "OnAfterDeserialize") X(57, O, "VorelEngine", RPC, "") \
    X(58, O, "VorelEngine", HostData, "") X(59, O, "VorelEngine", BitStream, "") X(60, O, "VorelEngine", NetworkPlayer, "") \
    X(61, O, "VorelEngine", NetworkViewID, "") X(62, O, "VorelEngine", NetworkMessageInfo, "") \
    X(63, R, "VorelEngine", GUIStyle, "") X(64, R, "VorelEngine", TextGenerator, "") \
    X(65, R, "VorelEngine", AnimationCurve, "") X(66, R, "VorelEngine", Keyframe, "") X(67, R, "VorelEngine", BoneWeight, "") \
    X(68, M, "VorelEngine", SetupCoroutine, "InvokeMember") X(69, M, "VorelEngine", SetupCoroutine, "InvokeStatic") \
    X(70, M, "VorelEngine", AttributeHelperEngine, "CheckIsEditorScript") \
    X(71, M, "VorelEngine", StackTraceUtility, "ExtractStackTrace") \
    X(72, M, "VorelEngine", StackTraceUtility, "ExtractStringFromExceptionInternal") \
    X(73, M, "VorelEngine", StackTraceUtility, "PostprocessStacktrace") \
    X(74, M, "System.Collections", IEnumerator, "MoveNext") X(75, M, "VorelEngine", Application, "CallLogCallback") \
    X(76, M, "System.Collections", IEnumerator, "get_Current") X(77, M, "System", IDisposable, "Dispose") \
    X(78, M, "VorelEngine", AttributeHelperEngine, "GetRequiredComponents") \
    X(79, M, "VorelEngine", AttributeHelperEngine, "GetParentTypeDisallowingMultipleInclusion") \
    X(80, M, "VorelEngine", GUIUtility, "BeginGUI") X(81, M, "VorelEngine", GUIUtility, "EndGUI") \
    X(82, M, "VorelEngine", GUI, "CallWindowDelegate") X(83, O, "VorelEngine", Terrain, "") \
    X(84, O, "VorelEngine", DetailPrototype, "") X(85, O, "VorelEngine", TreePrototype, "") \
    X(86, O, "VorelEngine", TreeInstance, "") X(87, O, "VorelEngine", SplatPrototype, "") \
    X(88, R, "VorelEngine", AnimationEvent, "") X(89, R, "VorelEngine", AssetBundleRequest, "") \
    X(90, R, "VorelEngine", AsyncOperation, "") X(91, R, "VorelEngine", CacheIndex, "") \
    X(92, O, "VorelEngine", CachedFile, "") X(93, R, "VorelEngine", Event, "") \
    X(94, O, "VorelEngine", ImageEffectOpaque, "") X(95, O, "VorelEngine", ImageEffectTransformsToLDR, "") \
    X(96, M, "VorelEngine", Event, "Internal_MakeMasterEventCurrent") \
    X(97, M, "VorelEngine", SendMouseEvents, "DoSendMouseEvents") \
    X(98, M, "VorelEngine", StackTraceUtility, "SetProjectFolder") X(99, NONE, "", None99, "") \
    X(100, NONE, "", None100, "") X(101, R, "VorelEngine", Gradient, "") X(102, R, "VorelEngine", GradientColorKey, "") \
    X(103, R, "VorelEngine", GradientAlphaKey, "") X(104, O, "VorelEngine", ProceduralPropertyDescription, "") \
    X(105, R, "VorelEngine", AnimatorStateInfo, "") X(106, R, "VorelEngine", AnimatorTransitionInfo, "") \
    X(107, R, "VorelEngine", AnimationInfo, "") X(108, FLOATARRAY, "System", Single, "") \
    X(109, R, "VorelEngine", SkeletonBone, "") X(110, R, "VorelEngine", HumanBone, "") \
    X(111, R, "VorelEngine", UIVertex, "") X(112, R, "VorelEngine", UICharInfo, "") X(113, R, "VorelEngine", UILineInfo, "") \
    X(114, N, "VorelEngine.SocialPlatforms.GameCenter", GameCenterPlatform, "") \
    X(115, N, "VorelEngine.SocialPlatforms.GameCenter", GcScoreData, "") \
    X(116, N, "VorelEngine.SocialPlatforms.GameCenter", GcAchievementData, "") \
    X(117, N, "VorelEngine.SocialPlatforms.GameCenter", GcAchievementDescriptionData, "") \
    X(118, N, "VorelEngine.SocialPlatforms.GameCenter", GcUserProfileData, "") X(119, O, "VorelEngine", WebCamDevice, "") \
    X(120, R, "VorelEngine", Display, "") X(121, M, "VorelEngine", Display, "RecreateDisplayList") \
    X(122, M, "VorelEngine", Display, "FireDisplaysUpdated") X(123, O, "VorelEngine", ADBannerView, "") \
    X(124, O, "VorelEngine", ADInterstitialAd, "") X(125, P, "VorelEngine", ADBannerView, "FireBannerWasClicked") \
    X(126, P, "VorelEngine", ADBannerView, "FireBannerWasLoaded") \
    X(127, P, "VorelEngine", ADInterstitialAd, "FireInterstitialWasLoaded")

enum { kCommonScriptingClassCount = 128 };

enum CommonScriptingEntry
{
    kCommonRect = 6,
    kCommonParticle = 12,
    kCommonColor = 13,
    kCommonColor32 = 14,
    kCommonRaycastHit = 15,
    kCommonRaycastHit2D = 16,
    kCommonCollider = 18,
    kCommonFloatSingle = 34,
    kCommonCollision = 45,
    kCommonContactPoint = 46,
    kCommonControllerColliderHit = 47,
    kCommonCollision2D = 48,
    kCommonContactPoint2D = 49,
    kCommonStackTraceUtilityExtractStackTrace = 71,
    kCommonStackTraceUtilityExtractStringFromExceptionInternal = 72,
    kCommonStackTraceUtilityPostprocessStacktrace = 73,
    kCommonStackTraceUtilitySetProjectFolder = 98,
    kCommonProceduralPropertyDescription = 104,
    kCommonFloatArray = 108,
    kCommonTerrain = 83,
    kCommonDetailPrototype = 84,
    kCommonTreePrototype = 85,
    kCommonTreeInstance = 86,
    kCommonSplatPrototype = 87,
    kCommonWebCamDevice = 119
};
