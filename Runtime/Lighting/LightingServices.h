#pragma once

// What lighting asks of the floors above it: the current quality level's values. The player's
// hook owners fill the rows at start-up; a row left empty answers the default in parentheses.
// Main thread only.

struct LightingServices
{
    int (*GetPixelLightCount)() = nullptr;     // (4)
    int (*GetShadows)() = nullptr;             // (0: no shadows)
    int (*GetShadowResolution)() = nullptr;    // (1)
    float (*GetShadowDistance)() = nullptr;    // (0)
    bool (*GetSoftVegetation)() = nullptr;     // (false)
    int (*GetShadowProjection)() = nullptr;    // (1: stable fit)
    int (*GetShadowCascades)() = nullptr;      // (1)
};

LightingServices& GetLightingServices();

int GetQualityPixelLightCount();
int GetQualityShadows();
int GetQualityShadowResolution();
float GetQualityShadowDistance();
// Shadow projection: 0 close fit, 1 stable fit. Cascades of directional shadow maps.
int GetQualityShadowProjection();
int GetQualityShadowCascades();
// The current quality level's soft-vegetation switch.
bool GetSoftVegetation();
