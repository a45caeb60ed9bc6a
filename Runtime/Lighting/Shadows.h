#pragma once

// What decides whether and where shadows are drawn before a shadow map exists: the device and
// quality conditions, the receiving shaders' shadow keywords, the per-camera shadow-cull record
// that the camera's culling fills once per render and every shadow step reads, the shadow-range
// test and the planes that bound every possible caster of a light. Main thread only; the keyword
// set is the process-wide global one.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
class CullResults;
class Shader;
struct CullingParameters;

// One camera render's shadow-culling values (see SetupShadowCullData in the camera's shadows).
struct ShadowCullData
{
    Camera* camera = nullptr;
    Matrix4x4f clipToWorld;
    Matrix4x4f worldToClipShadow;
    Matrix4x4f worldToClip;
    Vector3f position = Vector3f(0, 0, 0);
    Vector3f viewDir = Vector3f(0, 0, 0);
    float viewWidth = 0.0f, viewHeight = 0.0f;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    // The plane across the view at distance x from the camera is (-viewDir, farPlaneBase + x).
    float farPlaneBase = 0.0f;
    Plane shadowPlanes[6] = {};
    float farClipPlaneDistance = 0.0f;
    Plane cullPlanes[6] = {};
    Vector3f sphereCentre = Vector3f(0, 0, 0);
    float sphereRadius = 1e15f;
    float sphereRadiusSq = 1e30f;
    bool useSphere = false;
    float shadowRange = 0.0f;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float rangeOverFar = 0.0f;
    CullResults* cullResults = nullptr;
    const CullingParameters* cullingParameters = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTag = 0;
    bool hasReplacementTag = false;
};

// Up to ten planes bounding the casters of one receiving volume.
struct ShadowCullPlanes
{
    enum { kMaxPlanes = 10 };
    Plane planes[kMaxPlanes];
    int count = 0;
};

// The keyword and property identities, made on first use in this order.
struct ShadowKeywordIDs
{
    int off, depth, screen, cube, soft, splitSpheres, native;
    int projectionParams; // the property "_ShadowProjectionParams"
};
const ShadowKeywordIDs& GetShadowKeywordIDs();

// Shader level 20 or more, render textures, depth render textures, cube render targets and
// non-power-of-two render textures.
bool SystemSupportsShadows();
// The device allows soft shadows, the quality level asks for them (2) and shadows reach out.
bool AreSoftShadowsAllowed();
// "SHADOWS_OFF" on, the six others off.
void SetNoShadowsKeywords();
// lightType 0 spot, 1 directional, 2 point; shadowType 0 none, 1 hard, 2 soft.
void SetShadowKeywords(int lightType, int shadowType, bool screenSpace, bool softAllowed);

// Inside the stable-fit sphere when the record has one, else not wholly beyond the far plane of
// the shadow range.
bool IsObjectWithinShadowRange(const ShadowCullData& data, const AABB& worldBounds);
// The same sphere test for culling values that carry only a sphere.
bool IsBoundsWithinShadowSphere(const Vector3f& centre, float radius, const AABB& worldBounds);

// How far the stable-fit sphere's centre lies ahead of the camera, as a fraction of the range.
float CalculateShadowSphereOffset(float fieldOfView);

// lightType as for SetShadowKeywords; lightVector is the direction of travel of a directional
// light, else the light's position. skip: per volume plane, leave the plane (and the silhouettes
// it starts) out. Planes are (n, d) with n·p + d >= 0 inside.
void CalculateShadowCasterCullPlanes(const Plane planes[6], const Matrix4x4f& clipToWorld,
                                     const Vector3f& cameraPosition, float nearScale, float farScale, int lightType,
                                     const Vector3f& lightVector, ShadowCullPlanes& out, const bool skip[6]);
