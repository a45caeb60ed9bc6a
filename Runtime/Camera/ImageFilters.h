#pragma once

// A camera's image effects: the behaviours whose render-image method runs after opaque geometry
// (the "ImageEffectOpaque" ones) and those that run at the end of the render, and the two
// intermediate textures the chain renders through. The camera adds and removes entries; preparing
// and running the chain goes through the image-filter rows of CameraRenderHooks.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"

class RenderTexture;

struct ImageFilters
{
    ImageFilters() : afterOpaque(kMemRenderer), final(kMemRenderer) {}

    // Appends the entry to the list its opaque flag names.
    static void Add(ImageFilters& filters, const ImageFilter& entry);
    // Removes the entry of that behaviour and callback from both lists.
    static void Remove(ImageFilters& filters, const ImageFilter& entry);

    bool HasAny() const { return !afterOpaque.empty() || !final.empty(); }
    bool HasAfterOpaque() const { return !afterOpaque.empty(); }

    static RenderTexture* GetOpaqueTexture(const ImageFilters& filters) { return filters.firstTexture; }
    // The second texture when after-opaque filters exist and (final filters exist or the opaque
    // texture is used) and (the opaque texture is used or this is not for a grab); otherwise the
    // first.
    static RenderTexture* GetTargetAfterOpaque(const ImageFilters& filters, bool opaqueTexture, bool forGrab)
    {
        const bool second = !filters.afterOpaque.empty() && (!filters.final.empty() || opaqueTexture) &&
                            (opaqueTexture || !forGrab);
        return second ? filters.secondTexture : filters.firstTexture;
    }

    DynamicArray<ImageFilter> afterOpaque;
    DynamicArray<ImageFilter> final;
    RenderTexture* firstTexture = nullptr;
    RenderTexture* secondTexture = nullptr;
    // The render texture that was active when the chain last ran (a set-up with the final-target
    // flag takes it up again).
    RenderTexture* lastActiveTexture = nullptr;
};
