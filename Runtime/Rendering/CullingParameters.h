#pragma once

// The record culling reads: who looks (position, field of view, orthographic size, pixel height),
// through which planes, with which layer mask and per-layer far distances. The camera and the
// shadow code fill the camera part (Camera::WriteCullingCameraValues and FillCullingParameters);
// the members are declared in the order they are written. The scene-culling code adds its own
// members after these.

#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

struct AABB;
struct SceneNode;
struct OcclusionTome;
struct OcclusionQuery;

// The five node sources culling walks, in order.
enum CullingNodeSourceIndex
{
    kStaticRenderers = 0,
    kDynamicRenderers,
    kSceneIntermediates,
    kCameraIntermediates,
    kTreeRenderers,
    kVisibleListCount
};

// One source: bounds and nodes in parallel arrays.
struct CullingNodeSource
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int count = 0;
};

// Indices into one source that survived culling; capacity for every node of the source.
struct VisibleNodeList
{
    int* indices = nullptr;
    int count = 0;
    int capacity = 0;
};

enum LayerCullMode
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2
};

struct CullingParameters
{
    enum
    {
        kMaxCullingPlanes = 10,
        kLayerCount = 32
    };

    Vector3f lodPosition = Vector3f(0.0f, 0.0f, 0.0f);
    float lodFieldOfView = 0.0f;
    float orthoSize = 0.0f;
    int cameraPixelHeight = 0;
    Plane cullingPlanes[kMaxCullingPlanes] = {};
    int cullingPlaneCount = 0;
    int layerCull = kLayerCullNone;
    bool isOrthographic = false;
    uint32_t cullingMask = 0;
    Matrix4x4f worldToClipMatrix = Matrix4x4f();
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    // Planar: the far-plane offset of each layer; spherical: each layer's distance as stored.
    float layerFarCullDistances[kLayerCount] = {};

    // What scene culling adds to the camera's part.
    CullingNodeSource sources[kVisibleListCount];
    // The active level mask and the fade of each LOD group (index 0 = no group).
    const uint32_t* lodMasks = nullptr;
    const float* lodFades = nullptr;
    int lodGroupCount = 0;
    bool useOcclusionCulling = false;
    bool useShadowCasterOcclusion = false;
    // Shadow casters with a lightmap are left out (their shadows are baked).
    bool excludeLightmappedShadowCasters = false;
    int occlusionQueryFlags = 0;
    const OcclusionTome* occlusionData = nullptr;
    OcclusionQuery* occlusionQuery = nullptr;
    const uint32_t* gateStates = nullptr;
    bool cullLights = true;
    bool cullLightLists = true;
    bool useLightProbes = false;
    Vector3f lightDir = Vector3f(0.0f, 0.0f, 0.0f);
    float shadowDistance = 0.0f;
    bool hasShadowCullSphere = false;
    Vector3f shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
    float shadowCullRadius = 0.0f;
    // What the light culling reads of the camera: its forward axis, near and far clip distances
    // and rendering path (any value but 0 lets light probes count as baked lighting).
    Vector3f viewDirection = Vector3f(0.0f, 0.0f, 1.0f);
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    int renderingPath = 1;
};
