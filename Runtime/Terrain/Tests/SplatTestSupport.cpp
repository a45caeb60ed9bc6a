#include "Runtime/Terrain/Tests/SplatTestSupport.h"

#include "Runtime/Textures/TextureFormat.h"

void SplatTest::TearDown()
{
    for (int id : terrainData)
        if (TerrainData* data = dynamic_cast<TerrainData*>(InstanceIDToObjectNoLock(id)))
            for (const PPtr<Texture2D>& alpha : data->GetSplatDatabase().GetAlphaTextures())
                tracked.push_back(alpha.GetInstanceID());
    TerrainTest::TearDown();
    for (int id : tracked)
        if (Object* o = InstanceIDToObjectNoLock(id))
            DeleteObjectLocked(o);
    tracked.clear();
}

void SplatTest::SetTerrainSize(TerrainData& data, const Vector3f& size)
{
    data.GetHeightmap().SetResolution(33);
    data.GetHeightmap().SetSize(size);
}

void SplatTest::Track(Object* object)
{
    if (object)
        tracked.push_back(object->GetInstanceID());
}

Texture2D* SplatTest::MakeTexture(int width, int height, const std::function<ColorRGBA32(int x, int y)>& color)
{
    Texture2D* texture = NewTexture2DObject(0);
    Track(texture);
    texture->Resize(width, height, kTexFormatRGBA32, true);
    std::vector<ColorRGBA32> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] = color(x, y);
    texture->SetPixels32(0, pixels.data(), pixels.size());
    texture->Apply(true, false);
    return texture;
}

Texture2D* SplatTest::MakeSolidTexture(int width, int height, ColorRGBA32 color)
{
    return MakeTexture(width, height, [color](int, int) { return color; });
}

std::vector<SplatPrototype> SplatTest::Layers(const std::vector<Texture2D*>& textures)
{
    std::vector<SplatPrototype> layers(textures.size());
    for (size_t i = 0; i < textures.size(); ++i)
        layers[i].texture = PPtr<Texture2D>(textures[i]);
    return layers;
}

std::vector<ColorRGBA32> SplatTest::Pixels(const Texture2D& texture, int mipLevel)
{
    const int w = std::max(1, texture.GetDataWidth() >> mipLevel), h = std::max(1, texture.GetDataHeight() >> mipLevel);
    std::vector<ColorRGBA32> pixels(size_t(w) * size_t(h));
    if (!texture.GetPixels32(mipLevel, pixels.data(), pixels.size()))
        pixels.clear();
    return pixels;
}
