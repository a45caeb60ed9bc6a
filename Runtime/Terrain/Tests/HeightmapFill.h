#pragma once

// Heights for the terrain tests from a function of the sample coordinates.

#include "Runtime/Terrain/Heightmap.h"

#include <vector>

// A resolution x resolution heightmap over size world units, sample (x, y) at f(x, y)
// (normalised heights).
template<class Height>
void FillHeightmap(Heightmap& map, int resolution, const Vector3f& size, Height f)
{
    map.SetResolution(resolution);
    map.SetSize(size);
    std::vector<float> values(size_t(resolution) * size_t(resolution));
    for (int y = 0; y < resolution; ++y)
        for (int x = 0; x < resolution; ++x)
            values[size_t(x + y * resolution)] = f(x, y);
    map.SetHeights(0, 0, resolution, resolution, values.data(), false);
}
