#pragma once

// The fixed-function texture stages as the shader system hands them to
// GfxDevice::CreateTextureCombiners: the stage array that the call's `texEnvs` points at.

#include "Runtime/GfxDevice/FastPropertyName.h"

// A stage's constant colour: one vector property, or four components each a literal or a float
// property (index -1 = the literal).
struct TexEnvColorRef
{
    FastPropertyName vectorProperty;
    FastPropertyName componentProperties[4];
    float literals[4];
};

// One stage: the texture property it samples, the texture dimension it wants (kTexDimAny: any),
// its colour and alpha combiners and its constant colour.
struct TextureStageDesc
{
    FastPropertyName texEnvName;
    int dimension;
    int colorCombiner;
    int alphaCombiner;
    TexEnvColorRef constantColor;
};
