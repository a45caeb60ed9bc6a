#pragma once

// The splat tests: terrain data with layers of made textures; every texture made here and every
// alpha map of the test's terrain data destroyed afterwards.

#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

#include <functional>
#include <vector>

class SplatTest : public TerrainTest
{
protected:
    void TearDown() override;

public:
    // An RGBA32 texture with mip maps, level 0 coloured by the function, applied.
    Texture2D* MakeTexture(int width, int height, const std::function<ColorRGBA32(int x, int y)>& color);
    Texture2D* MakeSolidTexture(int width, int height, ColorRGBA32 color);
    // Layers of the textures with the tile sizes and offsets given (15, 15 and 0 when omitted).
    static std::vector<SplatPrototype> Layers(const std::vector<Texture2D*>& textures);
    // The level's colours.
    static std::vector<ColorRGBA32> Pixels(const Texture2D& texture, int mipLevel = 0);
    // A 33 x 33 heightmap of the size.
    static void SetTerrainSize(TerrainData& data, const Vector3f& size);
    // Keeps the object for destruction after the test.
    void Track(Object* object);

    std::vector<int> tracked;
};
