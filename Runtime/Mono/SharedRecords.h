#pragma once

// The native side of the shared-record catalogue (ScriptAPI/Runtime/SharedRecords.cs): value
// records that cross internal calls with the same layout on both sides. Each must be trivially
// copyable; the generated prototypes assert it and ScriptingTests compares the field offsets.
// The binding issues add their records here, beside their catalogue rows.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Geometry/VectorKernels.h"
#include "Runtime/Mono/SensorRecords.h"
#include "Runtime/Mono/Touch.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Textures/Image.h"

#include <cstddef>
#include <cstdint>

// VorelEngine.Matrix4x4: sixteen floats in column order (m<row><column>), the layout of
// Matrix4x4f's m_Data under the script API's field names.
struct ScriptingMatrix4x4
{
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

    const float* Data() const { return &m00; }
    float* Data() { return &m00; }
};
static_assert(sizeof(ScriptingMatrix4x4) == 16 * sizeof(float), "ScriptingMatrix4x4 is sixteen packed floats");

// VorelEngine.Rect, VorelEngine.Bounds, VorelEngine.Ray and VorelEngine.Plane under the script
// API's field names (their properties take the plain names); each has the layout of the native
// record it mirrors, so a binding body reinterprets one as the other.
struct ScriptingRect
{
    float m_XMin, m_YMin, m_Width, m_Height;
};
static_assert(sizeof(ScriptingRect) == sizeof(Rectf) && offsetof(ScriptingRect, m_XMin) == offsetof(Rectf, x) &&
                  offsetof(ScriptingRect, m_YMin) == offsetof(Rectf, y) &&
                  offsetof(ScriptingRect, m_Width) == offsetof(Rectf, width) &&
                  offsetof(ScriptingRect, m_Height) == offsetof(Rectf, height),
              "ScriptingRect has the layout of Rectf");

// VorelEngine.Keyframe under its field names: the float curve's key (time, value, in and out slope).
struct ScriptingKeyframe
{
    float m_Time, m_Value, m_InTangent, m_OutTangent;
};
static_assert(sizeof(ScriptingKeyframe) == sizeof(Keyframe) && offsetof(ScriptingKeyframe, m_Time) == offsetof(Keyframe, time) &&
                  offsetof(ScriptingKeyframe, m_Value) == offsetof(Keyframe, value) &&
                  offsetof(ScriptingKeyframe, m_InTangent) == offsetof(Keyframe, inSlope) &&
                  offsetof(ScriptingKeyframe, m_OutTangent) == offsetof(Keyframe, outSlope),
              "ScriptingKeyframe has the layout of Keyframe");

struct ScriptingBounds
{
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB ToAABB() const { return AABB(m_Center, m_Extent); }
};
static_assert(sizeof(ScriptingBounds) == sizeof(AABB) && offsetof(ScriptingBounds, m_Extent) == offsetof(AABB, m_Extent),
              "ScriptingBounds has the layout of AABB");

// VorelEngine.RaycastHit: point, normal, face, distance, barycentric pair and the collider's
// handle (a managed reference: 48 bytes on 64-bit with the handle at 40; stored with the write
// barrier).
struct ScriptingRaycastHit
{
    Vector3f m_Point;
    Vector3f m_Normal;
    int32_t m_FaceID;
    float m_Distance;
    Vector2f m_UV;
    ScriptingObjectPtr m_Collider;
};

// VorelEngine.RaycastHit2D: centroid, point, normal, fraction and the collider's handle (40 bytes
// on 64-bit with the handle at 32). Written member by member, the handle with the write barrier.
struct ScriptingRaycastHit2D
{
    Vector2f m_Centroid;
    Vector2f m_Point;
    Vector2f m_Normal;
    float m_Fraction;
    ScriptingObjectPtr m_Collider;
};

// VorelEngine.ContactPoint2D: point, normal and two collider handles (32 bytes on 64-bit, the
// handles at 16 and 24). Elements of Collision2D.contacts are written at Mono's offsets, the handles
// with the write barrier.
struct ScriptingContactPoint2D
{
    Vector2f m_Point;
    Vector2f m_Normal;
    ScriptingObjectPtr m_Collider;
    ScriptingObjectPtr m_OtherCollider;
};

// The 2D joint records (VorelEngine.JointMotor2D, JointAngleLimits2D, JointTranslationLimits2D,
// JointSuspension2D): floats in the order the joints store them.
struct ScriptingJointMotor2D
{
    float m_MotorSpeed;
    float m_MaximumMotorForce;
};

struct ScriptingJointAngleLimits2D
{
    float m_LowerAngle;
    float m_UpperAngle;
};

struct ScriptingJointTranslationLimits2D
{
    float m_LowerTranslation;
    float m_UpperTranslation;
};

struct ScriptingJointSuspension2D
{
    float m_DampingRatio;
    float m_Frequency;
    float m_Angle;
};

// The joint records (VorelEngine.JointMotor, JointSpring, JointLimits, SoftJointLimit,
// JointDrive) and VorelEngine.WheelFrictionCurve: the physics module's own records of the same
// layout are copied from and to these.
struct ScriptingJointMotor
{
    float m_TargetVelocity;
    float m_Force;
    int32_t m_FreeSpin;
};

// VorelEngine.TreeInstance: one tree of a terrain, 36 bytes (the terrain's own TreeInstance record
// has the same layout).
struct ScriptingTreeInstance
{
    Vector3f m_Position;
    float m_WidthScale;
    float m_HeightScale;
    ColorRGBA32 m_Color;
    ColorRGBA32 m_LightmapColor;
    int32_t m_Index;
    float m_TemporaryDistance;
};

struct ScriptingJointSpring
{
    float spring;
    float damper;
    float targetPosition;
};

struct ScriptingJointLimits
{
    float m_Min;
    float m_MinBounce;
    float m_MinHardness;
    float m_Max;
    float m_MaxBounce;
    float m_MaxHardness;
};

struct ScriptingSoftJointLimit
{
    float m_Limit;
    float m_Bounciness;
    float m_Spring;
    float m_Damper;
};

struct ScriptingJointDrive
{
    int32_t m_Mode;
    float m_PositionSpring;
    float m_PositionDamper;
    float m_MaximumForce;
};

struct ScriptingWheelFrictionCurve
{
    float m_ExtremumSlip;
    float m_ExtremumValue;
    float m_AsymptoteSlip;
    float m_AsymptoteValue;
    float m_StiffnessFactor;
};

// VorelEngine.WheelHit: point, normal, forward and sideways directions, force, the two slips and
// the collider's handle (a managed reference: 72 bytes on 64-bit with the handle at 64; stored
// with the write barrier).
struct ScriptingWheelHit
{
    Vector3f m_Point;
    Vector3f m_Normal;
    Vector3f m_ForwardDir;
    Vector3f m_SidewaysDir;
    float m_Force;
    float m_ForwardSlip;
    float m_SidewaysSlip;
    ScriptingObjectPtr m_Collider;
};

struct ScriptingRay
{
    Vector3f m_Origin;
    Vector3f m_Direction;

    Ray ToRay() const { return Ray(m_Origin, m_Direction); }
};
static_assert(sizeof(ScriptingRay) == sizeof(Ray) && offsetof(ScriptingRay, m_Origin) == offsetof(Ray, origin) &&
                  offsetof(ScriptingRay, m_Direction) == offsetof(Ray, direction),
              "ScriptingRay has the layout of Ray");

struct ScriptingPlane
{
    Vector3f m_Normal;
    float m_Distance;
};
static_assert(sizeof(ScriptingPlane) == sizeof(Plane) && offsetof(ScriptingPlane, m_Normal) == offsetof(Plane, normal) &&
                  offsetof(ScriptingPlane, m_Distance) == offsetof(Plane, distance),
              "ScriptingPlane has the layout of Plane");

// The GameCenter records (VorelEngine.SocialPlatforms.GameCenter): texts are managed strings and
// images managed Texture2D references, one pointer-sized word each, so the records are larger
// than their 32-bit layouts; the offsets come from the runtime and are checked against these.
struct GcUserProfileData
{
    ScriptingStringPtr m_UserName;
    ScriptingStringPtr m_UserID;
    int32_t m_IsFriend;
    ScriptingObjectPtr m_Image;
};

struct GcAchievementDescriptionData
{
    ScriptingStringPtr m_Identifier;
    ScriptingStringPtr m_Title;
    ScriptingObjectPtr m_Image;
    ScriptingStringPtr m_AchievedDescription;
    ScriptingStringPtr m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
};

struct GcAchievementData
{
    ScriptingStringPtr m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;
};

struct GcScoreData
{
    ScriptingStringPtr m_Category;
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    ScriptingStringPtr m_FormattedValue;
    ScriptingStringPtr m_PlayerID;
    int32_t m_Rank;
};

// VorelEngine.WebCamDevice: the camera's name (a managed reference, so the record is 16 bytes on
// 64-bit, not the 8 of a 32-bit runtime) and its flags (bit 0: front-facing).
struct ScriptingWebCamDevice
{
    ScriptingStringPtr m_Name;
    int32_t m_Flags;
};

// VorelEngine.TouchScreenKeyboard_InternalConstructorHelperArguments: five uint32 (flags 0 or 1).
struct ScriptingKeyboardArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

// VorelEngine.iPhoneKeyboard_InternalConstructorHelperArguments, passed by value: the two texts (one
// reference each, so the record is 40 bytes on 64-bit), then the five uint32 of the newer record.
struct ScriptingiPhoneKeyboardArguments
{
    ScriptingStringPtr text;
    ScriptingStringPtr textPlaceholder;
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};
static_assert(sizeof(ScriptingiPhoneKeyboardArguments) == 40, "two references and five uint32, padded to 8");

// VorelEngine.RenderBuffer: the render texture's instance ID and the native buffer (16 bytes on
// 64-bit: the pointer is aligned to 8).
struct ScriptingRenderBuffer
{
    int32_t m_RenderTextureInstanceID;
    void* m_BufferPtr;
};

// The class library's GCHandle passed by value: the runtime's handle number.
struct ScriptingGCHandleRecord
{
    int32_t handle;
};
static_assert(sizeof(ScriptingGCHandleRecord) == 4, "one int32");

// VorelEngine.Resolution: a screen mode (width, height, refresh rate).
struct ScriptingResolution
{
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;
};
static_assert(sizeof(ScriptingResolution) == 12, "three int32");

// VorelEngine.GradientColorKey and VorelEngine.GradientAlphaKey are the gradient's own key
// records (Gradient.h). VorelEngine.LOD: a level's transition height and its renderer array.
static_assert(sizeof(GradientColorKey) == 20 && sizeof(GradientAlphaKey) == 8, "gradient keys: colour or alpha, then time");
struct ScriptingLOD
{
    float screenRelativeTransitionHeight;
    ScriptingArrayPtr renderers;
};
static_assert(sizeof(ScriptingLOD) == 2 * sizeof(void*), "a float, padding and a reference");

// VorelEngine.BoneWeight: the mesh's four-bone influence record under the script API's field
// names (four weights, then four bone indices; 32 bytes).
struct ScriptingBoneWeight
{
    float m_Weight0, m_Weight1, m_Weight2, m_Weight3;
    int32_t m_BoneIndex0, m_BoneIndex1, m_BoneIndex2, m_BoneIndex3;
};
static_assert(sizeof(ScriptingBoneWeight) == sizeof(BoneInfluence) &&
                  offsetof(ScriptingBoneWeight, m_BoneIndex0) == offsetof(BoneInfluence, boneIndex),
              "ScriptingBoneWeight has the layout of BoneInfluence");

// VorelEngine.CombineInstance: the source mesh's instance ID (0 for none), its submesh and the
// matrix its vertices are moved by (72 bytes).
struct ScriptingCombineInstance
{
    int32_t m_MeshInstanceID;
    int32_t m_SubMeshIndex;
    ScriptingMatrix4x4 m_Transform;
};
static_assert(sizeof(ScriptingCombineInstance) == 72, "two int32 and sixteen floats");

struct GUIStyle;

// VorelEngine.Internal_DrawArguments: the native style, the rectangle (at offset 8 after the
// pointer) and four flags (40 bytes).
struct ScriptingDrawArguments
{
    GUIStyle* target;
    ScriptingRect position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};
static_assert(sizeof(ScriptingDrawArguments) == 40 && offsetof(ScriptingDrawArguments, position) == 8,
              "a pointer, a rectangle and four int32");

// VorelEngine.Internal_DrawWithTextSelectionArguments (88 bytes with the tail padding).
struct ScriptingDrawWithTextSelectionArguments
{
    GUIStyle* target;
    ScriptingRect position;
    int32_t firstPos;
    int32_t lastPos;
    ColorRGBA cursorColor;
    ColorRGBA selectionColor;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    int32_t drawSelectionAsComposition;
};
static_assert(sizeof(ScriptingDrawWithTextSelectionArguments) == 88 &&
                  offsetof(ScriptingDrawWithTextSelectionArguments, isHover) == 64,
              "a pointer, a rectangle, two int32, two colours and five int32");

// VorelEngine.CharacterInfo: index, texture and vertex rectangles, advance, size, style and the
// rotated flag (one byte), 52 bytes with the tail padding.
struct ScriptingCharacterInfo
{
    int32_t index;
    ScriptingRect uv;
    ScriptingRect vert;
    float width;
    int32_t size;
    int32_t style;
    uint8_t flipped;
};
static_assert(sizeof(ScriptingCharacterInfo) == 52, "int32, two rectangles, float, two int32 and a byte");

// VorelEngine.UIVertex: position, colour bytes and one texture coordinate (24 bytes, the layout's
// vertex record).
struct ScriptingUIVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(ScriptingUIVertex) == 24, "three floats, four bytes and two floats");

// VorelEngine.UICharInfo: the cursor position before a character and its advance.
struct ScriptingUICharInfo
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(ScriptingUICharInfo) == 12, "three floats");

// VorelEngine.UILineInfo: a line's first character and its height.
struct ScriptingUILineInfo
{
    int32_t startCharIdx;
    int32_t height;
};
static_assert(sizeof(ScriptingUILineInfo) == 8, "two int32");
// VorelEngine.Internal_DrawMeshTRArguments, passed by reference: layer, submesh, rotation,
// position, then the two shadow flags (non-zero true); 44 bytes.
struct ScriptingDrawMeshTRArguments
{
    int32_t layer;
    int32_t submeshIndex;
    Quaternionf rotation;
    Vector3f position;
    int32_t castShadows;
    int32_t receiveShadows;
};
static_assert(sizeof(ScriptingDrawMeshTRArguments) == 44, "two int32, a quaternion, a vector and two int32");

// VorelEngine.Internal_DrawMeshMatrixArguments: as above with the object matrix; 80 bytes.
struct ScriptingDrawMeshMatrixArguments
{
    int32_t layer;
    int32_t submeshIndex;
    ScriptingMatrix4x4 matrix;
    int32_t castShadows;
    int32_t receiveShadows;
};
static_assert(sizeof(ScriptingDrawMeshMatrixArguments) == 80, "two int32, a matrix and two int32");

// VorelEngine.InternalDrawTextureArguments: screen rectangle, texture, source rectangle, the four
// pixel borders, the colour and the material (72 bytes on 64-bit: the references align to 8).
struct ScriptingDrawTextureArguments
{
    ScriptingRect screenRect;
    ScriptingObjectPtr texture;
    ScriptingRect sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    ColorRGBA32 color;
    ScriptingObjectPtr mat;
};
static_assert(sizeof(ScriptingDrawTextureArguments) == 24 + 16 + 16 + 8 + 8, "two rectangles, two references, four int32 and a colour");

// VorelEngine.MeshSubsetCombineUtility/MeshInstance: the mesh's instance ID, its matrix and its
// lightmap tiling and offset (84 bytes).
struct ScriptingMeshInstance
{
    int32_t meshInstanceID;
    ScriptingMatrix4x4 transform;
    Vector4f lightmapTilingOffset;
};
static_assert(sizeof(ScriptingMeshInstance) == 84, "an int32, a matrix and a vector");

// VorelEngine.ParticleSystem/Particle under the script API's field names (84 bytes): the particle
// systems' own record (ParticleSystemParticle) has this layout; the bindings assert it.
struct ScriptingParticleSystemParticle
{
    Vector3f m_Position;
    Vector3f m_Velocity;
    Vector3f m_AnimatedVelocity;
    Vector3f m_Axis;
    float m_Rotation;
    float m_AngularVelocity;
    float m_Size;
    ColorRGBA32 m_Color;
    uint32_t m_RandomSeed;
    float m_Lifetime;
    float m_StartLifetime;
    float m_EmitAccumulator0;
    float m_EmitAccumulator1;
};
static_assert(sizeof(ScriptingParticleSystemParticle) == 84, "the script particle record is 84 bytes");

// VorelEngine.Particle (60 bytes): the legacy emitter's script record (ParticleScriptRecord) under
// the script API's field names; the bindings assert the layouts match.
struct ScriptingLegacyParticle
{
    Vector3f m_Position;
    Vector3f m_Velocity;
    float m_Size;
    float m_Rotation;
    float m_AngularVelocity;
    float m_Energy;
    float m_StartEnergy;
    ColorRGBA m_Color;
};
static_assert(sizeof(ScriptingLegacyParticle) == 60, "the script legacy particle is 60 bytes");

// VorelEngine.InternalEmitParticleArguments (56 bytes): one scripted legacy particle.
struct ScriptingEmitParticleArguments
{
    Vector3f pos;
    Vector3f velocity;
    float size;
    float energy;
    ColorRGBA color;
    float rotation;         // degrees
    float angularVelocity;  // degrees per second
};
static_assert(sizeof(ScriptingEmitParticleArguments) == 56, "the emit arguments are 56 bytes");

// VorelEngine.ParticleSystem/CollisionEvent: three vectors and the collider's instance ID (40 bytes).
struct ScriptingParticleCollisionEvent
{
    Vector3f m_Intersection;
    Vector3f m_Normal;
    Vector3f m_Velocity;
    int32_t m_ColliderInstanceID;
};
static_assert(sizeof(ScriptingParticleCollisionEvent) == 40, "the script collision event is 40 bytes");

// VorelEngine.MeshSubsetCombineUtility/SubMeshInstance: mesh, its first vertex in the combined
// mesh, the game object (not read), the submesh and the matrix (80 bytes).
struct ScriptingSubMeshInstance
{
    int32_t meshInstanceID;
    int32_t vertexOffset;
    int32_t gameObjectInstanceID;
    int32_t subMeshIndex;
    ScriptingMatrix4x4 transform;
};
static_assert(sizeof(ScriptingSubMeshInstance) == 80, "four int32 and a matrix");

// VorelEngine.NetworkPlayer: the player ID (4 bytes).
struct ScriptingNetworkPlayer
{
    int32_t index;
};
static_assert(sizeof(ScriptingNetworkPlayer) == 4, "one int32");

// VorelEngine.NetworkViewID: the level prefix, the ID and the type, as the native view ID
// (12 bytes).
struct ScriptingNetworkViewID
{
    uint32_t m_LevelPrefix;
    uint32_t m_ID;
    uint32_t m_Type;
};
static_assert(sizeof(ScriptingNetworkViewID) == 12, "three 32-bit words");

// VorelEngine.NetworkMessageInfo: the time stamp in seconds, the sender and the view (24 bytes:
// the double at 0, the player at 8, the view ID at 12).
struct ScriptingNetworkMessageInfo
{
    double m_TimeStamp;
    ScriptingNetworkPlayer m_Sender;
    ScriptingNetworkViewID m_NetworkView;
};
static_assert(sizeof(ScriptingNetworkMessageInfo) == 24 && offsetof(ScriptingNetworkMessageInfo, m_Sender) == 8 &&
                  offsetof(ScriptingNetworkMessageInfo, m_NetworkView) == 12,
              "the message info is 24 bytes");

// VorelEngine.NavMeshHit: position, normal, distance, area mask and the hit word (36 bytes, no
// references). The navigation bindings check that it has the layout of the queries' NavMeshHit.
struct ScriptingNavMeshHit
{
    Vector3f m_Position;
    Vector3f m_Normal;
    float m_Distance;
    int32_t m_Mask;
    int32_t m_Hit;
};
static_assert(sizeof(ScriptingNavMeshHit) == 36 && offsetof(ScriptingNavMeshHit, m_Distance) == 24 &&
                  offsetof(ScriptingNavMeshHit, m_Hit) == 32,
              "the nav-mesh hit is 36 bytes");

// VorelEngine.OffMeshLinkData: the valid and activated words, the owning link's instance ID, the
// link type and the two end points (40 bytes, no references), as the agent's OffMeshLinkData.
struct ScriptingOffMeshLinkData
{
    int32_t m_Valid;
    int32_t m_Activated;
    int32_t m_InstanceID;
    int32_t m_LinkType;
    Vector3f m_StartPos;
    Vector3f m_EndPos;
};
static_assert(sizeof(ScriptingOffMeshLinkData) == 40 && offsetof(ScriptingOffMeshLinkData, m_StartPos) == 16 &&
                  offsetof(ScriptingOffMeshLinkData, m_EndPos) == 28,
              "the off-mesh link record is 40 bytes");

// VorelEngine.NavMeshTriangulation: three array references (24 bytes on 64-bit). A record may be
// a field of a heap object, so its references are stored with the write barrier.
struct ScriptingNavMeshTriangulation
{
    ScriptingArrayPtr vertices;
    ScriptingArrayPtr indices;
    ScriptingArrayPtr layers;
};
static_assert(sizeof(ScriptingNavMeshTriangulation) == 3 * sizeof(void*), "three array references");

// The animator's records. VorelEngine.AnimationInfo: a clip's instance ID (0 none) and its weight
// in the layer's blend.
struct ScriptingAnimationInfo
{
    int32_t m_ClipInstanceID;
    float m_Weight;
};

// VorelEngine.AnimatorStateInfo: the state's name and path hashes, normalized time, clip length,
// tag hash and loop flag.
struct ScriptingAnimatorStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    float m_NormalizedTime;
    float m_Length;
    int32_t m_Tag;
    int32_t m_Loop;
};

// VorelEngine.AnimatorTransitionInfo: name and user-name hashes and normalized time.
struct ScriptingAnimatorTransitionInfo
{
    int32_t m_Name;
    int32_t m_UserName;
    float m_NormalizedTime;
};

// VorelEngine.MatchTargetWeightMask: per-axis position weights and the rotation weight.
struct ScriptingMatchTargetWeightMask
{
    Vector3f m_PositionXYZWeight;
    float m_RotationWeight;
};

// VorelEngine.SkeletonBone: the name's string reference first, so Mono pads the element to 56
// bytes on 64-bit (the transform-modified flag at 48). Read field by field, never by a fixed size.
struct ScriptingSkeletonBone
{
    ScriptingStringPtr name;
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
    int32_t transformModified;
};

// VorelEngine.HumanLimit: minimum, maximum and centre in degrees, the axis length, and whether the
// human body's defaults apply (1) instead of these values.
struct ScriptingHumanLimit
{
    Vector3f m_Min;
    Vector3f m_Max;
    Vector3f m_Center;
    float m_AxisLength;
    int32_t m_UseDefaultValues;
};
static_assert(sizeof(ScriptingHumanLimit) == 44, "five packed fields");

// VorelEngine.HumanBone: two string references, then the limit (64 bytes on 64-bit).
struct ScriptingHumanBone
{
    ScriptingStringPtr m_BoneName;
    ScriptingStringPtr m_HumanName;
    ScriptingHumanLimit limit;
};

// VorelEngine.HumanDescription: the two element arrays, then the seven set-up values (48 bytes on
// 64-bit). Passed by reference to the avatar builder.
struct ScriptingHumanDescription
{
    ScriptingArrayPtr human;
    ScriptingArrayPtr skeleton;
    float m_ArmTwist;
    float m_ForeArmTwist;
    float m_UpperLegTwist;
    float m_LegTwist;
    float m_ArmStretch;
    float m_LegStretch;
    float m_FeetSpacing;
};
