#pragma once

// Slots through which optional engine modules publish their one interface object. A module sets
// its slot at start-up and, at clean-up, deletes its object and sets the slot back to null; the
// setters never delete the previous value. Written on the main thread during start-up and
// shut-down only, read freely afterwards (no lock). Also: two bounds helpers of the ray-cast
// service and the active colour space query.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <list>

// The interfaces' operations belong to their modules; the object model only carries the pointers.
struct _MonoObject;
class Object;
// One animation state as network synchronisation reads and writes it: 12 bytes, the enabled flag
// at byte 0, weight and time as floats at bytes 4 and 8.
struct AnimationStateNetworkRecord
{
    uint8_t enabled;
    uint8_t padding[3];
    float weight;
    float time;
};
static_assert(sizeof(AnimationStateNetworkRecord) == 12, "an animation state's network record is 12 bytes");

// The legacy animation module's states as network views synchronise them. Main thread.
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() {}
    // The number of animation states of the Animation component.
    virtual int GetNetworkAnimationStateCount(Object& animation) = 0;
    // Fills count records, one per state in the component's order.
    virtual void GetNetworkAnimationStates(Object& animation, AnimationStateNetworkRecord* states, int count) = 0;
    // Sets each state's enabled flag, weight and time (the time through the state's time setter).
    virtual void SetNetworkAnimationStates(Object& animation, const AnimationStateNetworkRecord* states, int count) = 0;
};
// A rigidbody's state as network synchronisation writes and reads it.
struct RigidbodyState
{
    Vector3f position;
    float rotation[4]; // quaternion x, y, z, w
    Vector3f velocity;
    Vector3f angularVelocity;
};

class IPhysics
{
public:
    virtual ~IPhysics() {}
    // The state of a rigidbody (network synchronisation). Main thread.
    virtual void SetRigidbodyState(Object& rigidbody, const RigidbodyState& state) = 0;
    virtual void GetRigidbodyState(Object& rigidbody, RigidbodyState& state) = 0;
    // The body's linear velocity (the audio doppler effect); zero without an actor.
    virtual void GetRigidbodyVelocity(Vector3f& velocity, Object& rigidbody) = 0;
    // The physics settings' gravity (particle systems).
    virtual void GetGravity(Vector3f& gravity) = 0;
    virtual void SetCapsuleColliderHeight(Object& capsuleCollider, float height) = 0;
    // The instance IDs the components store: the collider's material, the mesh collider's mesh.
    virtual int GetColliderMaterial(Object& collider) = 0;
    virtual int GetMeshColliderSharedMesh(Object& meshCollider) = 0;
    // Cooks the mesh (kind 0 triangles, 1 convex) with the transform into stream (a stream the
    // module made); false when it cannot be cooked. Any thread.
    virtual bool CookNxMesh(Object* mesh, int kind, const float matrix[16], int flags, void* stream) = 0;
    // A physics height field from a kit height-field description; null when it is refused.
    virtual void* CreateNxHeightField(const void* description) = 0;
    virtual void ReleaseNxHeightField(void* heightField) = 0;
    // The managed Collision for a collision message to scripts, made from the native contact-pair
    // record the message carries; null when none can be made. Main thread.
    virtual _MonoObject* CreateScriptCollision(const void* contactPair) = 0;
    // Collision meshes of a mesh (kind 0 triangles, 1 convex). Cooks and creates a physics mesh
    // with the transform applied; null when cooking fails. Main thread.
    virtual void* CookAndCreateNxMesh(Object* mesh, int kind, const float matrix[16], int flags) = 0;
    // Cooks into a new memory stream (the loading thread); null when cooking fails.
    virtual void* CookNxMeshToNewStream(Object* mesh, int kind) = 0;
    // A physics mesh from a cooked stream (the main thread); null when it cannot be made.
    virtual void* CreateNxMeshFromStream(int kind, void* stream) = 0;
    virtual void DeleteStream(void* stream) = 0;
    virtual void ReleaseNxTriangleMesh(void* mesh) = 0;
    virtual void ReleaseNxConvexMesh(void* mesh) = 0;
    // Hands the skinned vertices of a renderer to its skinned cloth (normals and tangents may be
    // null); called by the skinned renderers' cloth pass. A module without cloth ignores it.
    virtual void SetSkinnedClothVertices(void* cloth, const void* vertices, const void* normals,
                                         const void* tangents, int stride)
    {
        (void)cloth, (void)vertices, (void)normals, (void)tangents, (void)stride;
    }
};
// What a ray cast of the ray-cast service reports of its closest hit.
struct RaycastHitRecord
{
    Vector3f point;
    Vector3f normal;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID; // the collider's rigidbody when it has one, else the collider
};

struct PointPairRecord;
// One result of a batched cast: the segment's index in the batch and its closest hit.
struct BatchedRaycastHitRecord
{
    int32_t segmentIndex;
    RaycastHitRecord hit;
};

class IRaycast
{
public:
    virtual ~IRaycast() {}
    // The closest hit of the ray from origin along the unit direction within distance, against
    // the colliders of the layers in layerMask; true for a hit (written to hit). Main thread.
    virtual bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t layerMask,
                         RaycastHitRecord& hit) = 0;
    // Each segment (first point to second) against the colliders of the layers in layerMask (static
    // ones only when staticOnly), trigger colliders left out: one record per segment that hits,
    // in segment order, written to hits (room for count records). Answers the number written.
    // Any thread; several at once.
    virtual size_t BatchedRaycast(const PointPairRecord* segments, size_t count, BatchedRaycastHitRecord* hits,
                                  uint32_t layerMask, bool staticOnly) = 0;
    // A count raised by every change of the colliders in the scene: results kept from casts
    // under another value may be stale. Any thread. A service that does not count answers 0.
    virtual uint32_t GetSceneEpoch() const { return 0; }
};
struct SceneNode;
template <class T> class DynamicArray;
class Heightmap;
class NativeTerrain;
class NxHeightField;
// The terrain module as the engine reaches it: the height field and size of a heightmap for the
// terrain collider, heights for navigation, the terrain pass of camera culling and the enabled
// terrains. Main thread only, but for GetInterpolatedHeight, which reads the heightmap alone and
// also runs on the crowd's workers while the main thread waits for them.
class ITerrainManager
{
public:
    virtual ~ITerrainManager() {}
    // The heightmap's physics height field, made on first request.
    virtual NxHeightField* GetHeightField(Heightmap* heightmap) = 0;
    // The physics kit's index of the heightmap's physic material, 0 without one.
    virtual int GetMaterialIndex(Heightmap* heightmap) = 0;
    // (scale.x x (width - 1), scale.y, scale.z x (height - 1)).
    virtual Vector3f GetTerrainSize(Heightmap* heightmap) = 0;
    // For terrain data placed at terrainPosition: terrainPosition.y plus the interpolated height
    // under worldPosition (x and z), written to height; false (height untouched) when the object
    // is no terrain data or the position is outside the terrain (its edges are inside).
    virtual bool GetInterpolatedHeight(const Object* object, const Vector3f& terrainPosition,
                                       const Vector3f& worldPosition, float& height) = 0;
    // Culls every terrain for a camera whose culling mask is the given one (not 0).
    virtual void CullAllTerrains(uint32_t cullingMask) = 0;
    virtual void SetLightmapIndexOnAllTerrains(int lightmapIndex) = 0;
    // Enabling makes the terrain the active one (listed once); disabling unlists it and clears
    // the active terrain when it was that one.
    virtual void AddTerrain(NativeTerrain* terrain) = 0;
    virtual void RemoveTerrain(NativeTerrain* terrain) = 0;
    virtual NativeTerrain* GetActiveTerrain() = 0;
    // The enabled terrains in the order they were enabled.
    virtual const std::list<NativeTerrain*>& GetTerrainList() = 0;
    // Every enabled terrain's renderers give back their vertex buffers (rebuilt when drawn again).
    virtual void ReleaseTerrainVertexBuffers() = 0;
    virtual void RestoreTerrainVertexBuffers() = 0;
    // Appends the tree renderers of the culled terrains, one scene node and one world box each,
    // to the camera's extra culling source.
    virtual void CollectTreeRenderers(DynamicArray<SceneNode>& nodes, DynamicArray<AABB>& bounds) = 0;
};
class MonoBehaviour;
class WWW;
// A script behaviour's custom audio filter, made by the audio module; the behaviour deletes it.
class AudioCustomFilter
{
public:
    virtual ~AudioCustomFilter() {}
};
namespace FMOD
{
class DSP;
}
// The audio module's operations that the player loop, the pause rule, the quit path and script
// behaviours with OnAudioFilterRead call.
class IAudio
{
public:
    virtual ~IAudio() {}
    // Pauses (true) or resumes every playing sound and the mixing clock.
    virtual void SetPause(bool pause) = 0;
    // Once per fixed step.
    virtual void FixedUpdate() = 0;
    // Once per frame, after the late update.
    virtual void Update() = 0;
    // The first operation over every registered video texture: at quit.
    virtual void StopVideoTextures() = 0;
    // The second: once per rendered frame.
    virtual void UpdateVideoTextures() = 0;
    // The third: before a level load destroys the scene.
    virtual void ResetVideoTexturesForLevelLoad() = 0;
    // The DSP unit of a script's custom filter, created on demand.
    virtual FMOD::DSP* GetCustomFilterDSP(AudioCustomFilter* filter) = 0;
    // A new custom filter for a behaviour with OnAudioFilterRead; the behaviour owns and deletes it.
    virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) = 0;
    // The DSP unit of a custom filter when it already exists, else null.
    virtual FMOD::DSP* GetExistingCustomFilterDSP(AudioCustomFilter* filter) = 0;
    // Sets the bypass of a DSP unit.
    virtual void SetDSPBypass(FMOD::DSP* dsp, bool bypass) = 0;
    // A new clip that plays from a download as its bytes arrive; null when the module makes no
    // clips. audioType is the script API's AudioType value.
    virtual Object* CreateAudioClipFromStream(WWW& stream, bool threeD, bool streamed, int audioType)
    {
        (void)stream; (void)threeD; (void)streamed; (void)audioType;
        return nullptr;
    }
    // A new Ogg Vorbis clip from a whole file in memory, named after the path's last component;
    // null when the module makes no clips.
    virtual Object* CreateAudioClipFromPath(const char* path, const void* data, size_t size)
    {
        (void)path; (void)data; (void)size;
        return nullptr;
    }
    // Whether a file name's extension names an audio type the module plays from a whole file
    // other than Ogg Vorbis; false when the module makes no clips.
    virtual bool IsSupportedAudioType(const char* fileName)
    {
        (void)fileName;
        return false;
    }
    // Applies the audio manager's stored settings again (its after-load step with the mode).
    virtual void ApplyAudioSettings(int mode) { (void)mode; }
};
// The 2D physics manager: one fixed step of the 2D world with the pose write-back and the
// contact reports; once per frame after the fixed steps, the interpolation of rigidbodies.
class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}
    virtual void FixedUpdate() = 0;
    virtual void InterpolateTransforms() = 0;
};
// The palette a skinned renderer asks the animation module to fill in its own jobs: palette[i] =
// rootMatrix x world matrix of pose[skeletonIndices[i]] x bindPoses[i] for i < boneCount.
struct DeferredSkinPalette
{
    const void* pose;               // the animator's global-space skeleton pose
    const int16_t* skeletonIndices;
    Matrix4x4f rootMatrix;
    int32_t boneCount;
    const Matrix4x4f* bindPoses;    // null when boneCount is 0
    Matrix4x4f* palette;            // the skin job's palette
};

typedef void* (*AnimationSkinningJobFunction)(void* deferredSkinPalette);

// The animation module's operations the skinned renderer calls, all on the main thread but for
// the job function, which runs on workers over DeferredSkinPalette records.
class IAnimation
{
public:
    virtual ~IAnimation() {}
    // The animator's global-space skeleton pose, or null.
    virtual const void* GetGlobalSpaceSkeletonPose(Object& animator) = 0;
    // World matrices of count bones of the animator's skeleton, by skeleton index.
    virtual bool GetBoneWorldMatrices(Object& animator, const int16_t* skeletonIndices, int count,
                                      Matrix4x4f* out) = 0;
    // A job function whose argument is one DeferredSkinPalette; null when there is none.
    virtual AnimationSkinningJobFunction GetSkinningJobFunction() = 0;
    // The skeleton index of each bone-name hash; false when the animator keeps transforms or a hash
    // is missing from its skeleton.
    virtual bool GetSkeletonIndices(Object& animator, const uint32_t* boneNameHashes, int count,
                                    int16_t* out) = 0;
};

IAnimationStateNetworkProvider* GetAnimationStateNetworkProvider();
void SetAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
IPhysics* GetPhysicsModule();
void SetPhysicsModule(IPhysics* module);
IRaycast* GetPhysXRaycast();
void SetPhysXRaycast(IRaycast* raycast);
ITerrainManager* GetTerrainManager();
void SetTerrainManager(ITerrainManager* manager);
IAudio* GetAudioModule();
void SetAudioModule(IAudio* module);
// The 2D physics module keeps its own pointer: this slot has no getter.
void SetPhysics2DManager(IPhysics2D* manager);
IAnimation* GetAnimationModule();
void SetKinemorAnimation(IAnimation* animation);

// -1 before the player settings exist; otherwise the colour space the player settings answer
// through the installed query (0, gamma, until one is installed).
int GetActiveColorSpace();
// Installed by the player settings: m_ActiveColorSpace when the device supports sRGB, else 0.
void SetActiveColorSpaceQuery(int (*query)());

// A box record of the ray-cast service: one leading word, then the minimum and maximum corners.
struct RaycastBoundsRecord
{
    int32_t header;
    Vector3f min;
    Vector3f max;
};
// A pair of points after one leading word (28 bytes).
struct PointPairRecord
{
    int32_t header;
    Vector3f first;
    Vector3f second;
};

// True at the first box of the array that overlaps the record's box (touching counts).
bool AABBIntersectsAny(const RaycastBoundsRecord& box, const AABB* boxes, size_t count);
// Bounds over both points of every record; +inf / -inf corners when count is 0.
void BoundsOfPointPairs(Vector3f& outMin, Vector3f& outMax, const PointPairRecord* records, size_t count);

static_assert(sizeof(PointPairRecord) == 28, "point-pair records are 28 bytes");
static_assert(sizeof(RaycastBoundsRecord) == 28, "box records are one word and two corners");
