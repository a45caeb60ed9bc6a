#pragma once

// A camera's image effects: the behaviours whose render-image method runs after opaque geometry
// (the "ImageEffectOpaque" ones) and those that run at the end of the render, each list in the
// order of the components on the game object, the two intermediate textures the chain renders
// through, and the full-screen copies that effects and the presentation use. The camera adds and
// removes entries; preparing and running the chain goes through the image-filter rows of
// CameraRenderHooks. Main thread only; the chain state and the copy material are process-wide.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"

class GfxDevice;
class Material;
class RenderTexture;
class Texture;

struct ImageFilters
{
    ImageFilters() : afterOpaque(kMemRenderer), final(kMemRenderer) {}

    // Inserts the entry into the list its opaque flag names, after the last entry whose component
    // comes no later on the game object (a component not on it goes to the front).
    static void Add(ImageFilters& filters, const ImageFilter& entry);
    // Removes the entries of that behaviour and callback from both lists.
    static void Remove(ImageFilters& filters, const ImageFilter& entry);

    bool HasAny() const { return !afterOpaque.empty() || !final.empty(); }
    bool HasAfterOpaque() const { return !afterOpaque.empty(); }

    static RenderTexture* GetOpaqueTexture(const ImageFilters& filters) { return filters.firstTexture; }
    static RenderTexture* GetLastOutput(const ImageFilters& filters) { return filters.lastOutput; }
    // The second texture when after-opaque filters exist and (final filters exist or the opaque
    // texture is used) and (the opaque texture is used or this is not for a grab); otherwise the
    // first.
    static RenderTexture* GetTargetAfterOpaque(const ImageFilters& filters, bool opaqueTexture, bool forGrab)
    {
        const bool second = !filters.afterOpaque.empty() && (!filters.final.empty() || opaqueTexture) &&
                            (opaqueTexture || !forGrab);
        return second ? filters.secondTexture : filters.firstTexture;
    }

    // Takes the intermediate textures of this render (nothing without filters or opaque texture);
    // without render textures or non-power-of-two ones logs once and takes nothing.
    static void Prepare(ImageFilters& filters, bool opaqueTexture, bool hdr, int antiAliasing);
    // Runs one stage: after the opaque geometry (afterOpaqueStage) or the final one, which also
    // returns both intermediate textures to the pool.
    static void RenderImageFilters(ImageFilters& filters, RenderTexture* destination, bool opaqueTexture,
                                   bool afterOpaqueStage, bool grabbed, bool hdr);
    // A screen-size temporary texture of the pool for the chain (half sizes unused by the chain).
    static RenderTexture* GetTempFilterTexture(bool depth, bool hdr, bool linear, int antiAliasing, bool halfWidth,
                                               bool halfHeight);
    // An LDR texture in place of the given one, which goes back to the pool; null for null.
    static RenderTexture* ReplaceWithLDR(ImageFilters& filters, RenderTexture* texture, bool linear);
    // Returns the texture to the pool and clears the field that held it and the pointer.
    static void ReleaseFilterTexture(ImageFilters& filters, RenderTexture*& texture);
    // The colour and depth surfaces a target draws into (null: the back buffer); the chain's last
    // filter writes over the chain source's depth when the sizes agree.
    static void GetTargetSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth);
    // Makes the texture (null: back buffer) the active target with its surfaces.
    static void SetRenderTarget(RenderTexture* texture, uint32_t flags);

    // Copies with "Hidden/BlitCopy" (every pass); false (nothing drawn) when that shader is missing.
    static bool Blit(Texture* source, RenderTexture* destination);
    // pass -1 draws every pass; a pass out of range logs "Invalid pass number for Graphics.Blit".
    static void BlitWithMaterial(Texture* source, RenderTexture* destination, Material& material, int pass,
                                 bool setTarget);
    // One quad over the 0..1 square at z 0.1 with (u, v) for every texture unit.
    static void DrawFullScreenQuad(GfxDevice& device, bool flipV, float uMax, float vMax);

    DynamicArray<ImageFilter> afterOpaque;
    DynamicArray<ImageFilter> final;
    // The opaque texture (with depth) and the second texture (without).
    RenderTexture* firstTexture = nullptr;
    RenderTexture* secondTexture = nullptr;
    // Where the last chain run left the picture; null is the back buffer.
    RenderTexture* lastOutput = nullptr;
    // The render texture that was active when the chain last ran (a set-up with the final-target
    // flag takes it up again).
    RenderTexture* lastActiveTexture = nullptr;
};

namespace Graphics
{
// One quad per pass with per-tap texture offsets (in texels of the source) on units 0..n-1.
void Internal_BlitMultiTap(Texture* source, RenderTexture* destination, Material& material,
                           const Vector2f* offsets, int offsetCount);
}

// The chain state while a stage runs (tests and nested runs).
struct ImageFilterChainState
{
    bool inFilter = false;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
};
const ImageFilterChainState& GetImageFilterChainState();
// The copy material once made (null before the first Blit).
Material* GetBlitCopyMaterial();
// Lets the refusal message of Prepare appear again (tests).
void ResetImageFilterRefusalMessage();
