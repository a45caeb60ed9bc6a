#include "Tools/DataBuilder/TerrainContent.h"

#include "Runtime/Terrain/TerrainData.h"
#include "Tools/DataBuilder/DataDescription.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace TerrainContentDetail
{
// The resolution r of a payload of r x r 16-bit values, or 0 when the byte count gives none of
// the form 16 * 2^k + 1 (k 1..8).
int PayloadResolution(size_t bytes)
{
    for (int k = 1; k <= 8; ++k)
    {
        const size_t r = size_t(16) * (size_t(1) << k) + 1;
        if (bytes == r * r * 2)
            return int(r);
    }
    return 0;
}

bool ParseSize(const std::string& value, float out[3])
{
    if (value.size() < 2 || value.front() != '[' || value.back() != ']')
        return false;
    std::string inner = value.substr(1, value.size() - 2);
    std::stringstream stream(inner);
    std::string item;
    int count = 0;
    while (std::getline(stream, item, ','))
    {
        if (count == 3)
            return false;
        char* end = nullptr;
        const float v = std::strtof(item.c_str(), &end);
        while (end && (*end == ' ' || *end == '\t'))
            ++end;
        if (!end || end == item.c_str() || *end != '\0' || !std::isfinite(v))
            return false;
        out[count++] = v;
    }
    return count == 3;
}
} // namespace TerrainContentDetail

bool IsTerrainContentAssignment(const std::string& className, const std::string& path)
{
    return className == "TerrainData" && (path == "heights" || path == "size");
}

bool ApplyTerrainContent(Object& object, const std::vector<DataFieldAssignment>& assignments,
                         const std::function<bool(const std::string&, std::string&, std::string&)>& readFile,
                         int& errorLine, std::string& error)
{
    using namespace TerrainContentDetail;
    TerrainData& terrain = static_cast<TerrainData&>(object);
    Heightmap& heightmap = terrain.GetHeightmap();
    bool haveHeights = false;
    const DataFieldAssignment* sizeLine = nullptr;
    for (const DataFieldAssignment& assignment : assignments)
    {
        if (!IsTerrainContentAssignment("TerrainData", assignment.path))
            continue;
        errorLine = assignment.line;
        if (assignment.path == "size")
        {
            sizeLine = &assignment;
            continue;
        }
        static const std::string prefix = "file \"";
        const std::string& value = assignment.value;
        if (value.compare(0, prefix.size(), prefix) != 0 || value.size() < prefix.size() + 2 || value.back() != '"')
        {
            error = "heights: the value is file \"<path>\" of a raw 16-bit payload";
            return false;
        }
        std::string bytes;
        std::string reason;
        if (!readFile(value.substr(prefix.size(), value.size() - prefix.size() - 1), bytes, reason))
        {
            error = "heights: " + reason;
            return false;
        }
        const int r = PayloadResolution(bytes.size());
        if (r == 0)
        {
            error = "heights: " + std::to_string(bytes.size()) +
                    " bytes are not r x r 16-bit values with r = 16 * 2^k + 1 (k 1 to 8)";
            return false;
        }
        heightmap.SetResolution(r);
        // The payload is [y, x]: value (x, y) at y * r + x, which is also SetHeights' layout.
        std::vector<float> values(size_t(r) * r);
        for (size_t i = 0; i < values.size(); ++i)
        {
            const unsigned v = unsigned(uint8_t(bytes[2 * i])) | unsigned(uint8_t(bytes[2 * i + 1])) << 8;
            const long sample = std::lround(double(v) * 32766.0 / 65535.0);
            // The normalized height that SetHeights rounds back to exactly this sample.
            values[i] = float(double(sample) / 32766.0);
        }
        heightmap.SetHeights(0, 0, r, r, values.data(), false);
        haveHeights = true;
    }
    if (sizeLine)
    {
        errorLine = sizeLine->line;
        float size[3];
        if (!ParseSize(sizeLine->value, size))
        {
            error = "size: the value is [x, y, z], three finite numbers";
            return false;
        }
        if (!haveHeights && heightmap.GetWidth() == 0)
        {
            error = "size: a terrain size needs heights first";
            return false;
        }
        heightmap.SetSize(Vector3f(size[0], size[1], size[2]));
    }
    return true;
}
