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

// "[a, b, ...]" of count finite numbers.
bool ParseNumbers(const std::string& value, float* out, int count);

bool ParseSize(const std::string& value, float out[3]) { return ParseNumbers(value, out, 3); }

// The N of "detailLayer[N]" (0..255), -1 for another path, -2 for an index that is not one.
int DetailLayerIndex(const std::string& path)
{
    static const std::string prefix = "detailLayer[";
    if (path.compare(0, prefix.size(), prefix) != 0)
        return -1;
    if (path.size() < prefix.size() + 2 || path.back() != ']')
        return -2;
    const std::string digits = path.substr(prefix.size(), path.size() - prefix.size() - 1);
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -2;
    const int index = std::atoi(digits.c_str());
    return index <= 255 ? index : -2;
}

// The path inside a value of the form file "<path>", or false.
bool FilePayloadPath(const std::string& value, std::string& path)
{
    static const std::string prefix = "file \"";
    if (value.compare(0, prefix.size(), prefix) != 0 || value.size() < prefix.size() + 2 || value.back() != '"')
        return false;
    path = value.substr(prefix.size(), value.size() - prefix.size() - 1);
    return true;
}

// The generator of the trees lines (see ApplyTerrainTrees).
class Xorshift128
{
public:
    explicit Xorshift128(uint32_t seed) : m_X(seed == 0 ? 1u : seed) {}
    uint32_t Next()
    {
        const uint32_t t = m_X ^ (m_X << 11);
        m_X = m_Y;
        m_Y = m_Z;
        m_Z = m_W;
        m_W = m_W ^ (m_W >> 19) ^ t ^ (t >> 8);
        return m_W;
    }
    // In [0, 1).
    float NextUnit() { return float(double(Next()) / 4294967296.0); }

private:
    uint32_t m_X, m_Y = 362436069u, m_Z = 521288629u, m_W = 88675123u;
};

bool ParseNumbers(const std::string& value, float* out, int expected)
{
    if (value.size() < 2 || value.front() != '[' || value.back() != ']')
        return false;
    std::string inner = value.substr(1, value.size() - 2);
    std::stringstream stream(inner);
    std::string item;
    int count = 0;
    while (std::getline(stream, item, ','))
    {
        if (count == expected)
            return false;
        char* end = nullptr;
        const float v = std::strtof(item.c_str(), &end);
        while (end && (*end == ' ' || *end == '\t'))
            ++end;
        if (!end || end == item.c_str() || *end != '\0' || !std::isfinite(v))
            return false;
        out[count++] = v;
    }
    return count == expected;
}
} // namespace TerrainContentDetail

bool IsTerrainContentAssignment(const std::string& className, const std::string& path)
{
    return className == "TerrainData" && (path == "heights" || path == "size" || path == "detailResolution" ||
                                           path == "trees" || TerrainContentDetail::DetailLayerIndex(path) != -1);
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
        if (DetailLayerIndex(assignment.path) != -1 || assignment.path == "trees")
            continue;
        if (assignment.path == "detailResolution")
        {
            float numbers[2];
            if (!ParseNumbers(assignment.value, numbers, 2) || numbers[0] != std::floor(numbers[0]) ||
                numbers[1] != std::floor(numbers[1]) || numbers[0] < 0 || numbers[0] > 4096 || numbers[1] < 8 ||
                numbers[1] > 1000)
            {
                error = "detailResolution: the value is [resolution, resolution per patch], whole numbers 0 to 4096 "
                        "and 8 to 1000";
                return false;
            }
            terrain.GetDetailDatabase().SetDetailResolution(int(numbers[0]), int(numbers[1]));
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

bool ApplyTerrainDetailLayers(Object& object, const std::vector<DataFieldAssignment>& assignments,
                              const std::function<bool(const std::string&, std::string&, std::string&)>& readFile,
                              int& errorLine, std::string& error)
{
    using namespace TerrainContentDetail;
    TerrainData& terrain = static_cast<TerrainData&>(object);
    DetailDatabase& details = terrain.GetDetailDatabase();
    for (const DataFieldAssignment& assignment : assignments)
    {
        const int layer = DetailLayerIndex(assignment.path);
        if (layer == -1)
            continue;
        errorLine = assignment.line;
        if (layer == -2)
        {
            error = assignment.path + ": the index of detailLayer[N] is a number 0 to 255";
            return false;
        }
        std::string path;
        if (!FilePayloadPath(assignment.value, path))
        {
            error = assignment.path + ": the value is file \"<path>\" of raw 8-bit counts";
            return false;
        }
        std::string bytes, reason;
        if (!readFile(path, bytes, reason))
        {
            error = assignment.path + ": " + reason;
            return false;
        }
        const int r = details.GetResolution();
        if (r == 0 || bytes.size() != size_t(r) * size_t(r))
        {
            error = assignment.path + ": " + std::to_string(bytes.size()) + " bytes are not the detail resolution (" +
                    std::to_string(r) + ") squared";
            return false;
        }
        if (layer >= int(details.GetDetailPrototypes().size()))
        {
            error = assignment.path + ": the terrain data has " + std::to_string(details.GetDetailPrototypes().size()) +
                    " detail prototypes";
            return false;
        }
        // [y, x] payload: count (x, y) at y * r + x, the region layout of SetLayers.
        std::vector<int> counts(bytes.size());
        for (size_t i = 0; i < counts.size(); ++i)
            counts[i] = int(uint8_t(bytes[i]));
        details.SetLayers(0, 0, r, r, layer, counts.data());
    }
    return true;
}

bool ApplyTerrainTrees(Object& object, const std::vector<DataFieldAssignment>& assignments, int& errorLine,
                       std::string& error)
{
    using namespace TerrainContentDetail;
    TerrainData& terrain = static_cast<TerrainData&>(object);
    TreeDatabase& trees = terrain.GetTreeDatabase();
    const Heightmap& heightmap = terrain.GetHeightmap();
    for (const DataFieldAssignment& assignment : assignments)
    {
        if (assignment.path != "trees")
            continue;
        errorLine = assignment.line;
        float numbers[3];
        if (!ParseNumbers(assignment.value, numbers, 3) || numbers[0] != std::floor(numbers[0]) ||
            numbers[1] != std::floor(numbers[1]) || numbers[2] != std::floor(numbers[2]) || numbers[0] < 0 ||
            numbers[2] < 0 || numbers[2] > 16777216.0f)
        {
            error = "trees: the value is [prototype, count, seed], three whole numbers of 0 or more (a seed up to 2^24)";
            return false;
        }
        const int prototype = int(numbers[0]);
        if (prototype >= int(trees.GetTreePrototypes().size()))
        {
            error = "trees: the terrain data has " + std::to_string(trees.GetTreePrototypes().size()) +
                    " tree prototypes, no prototype " + std::to_string(prototype);
            return false;
        }
        if (numbers[1] > 100000)
        {
            error = "trees: the count is 0 to 100000";
            return false;
        }
        const float scale = heightmap.GetScale().y;
        Xorshift128 random{uint32_t(numbers[2])};
        for (int i = 0; i < int(numbers[1]); ++i)
        {
            TreeInstance tree;
            tree.position.x = random.NextUnit();
            tree.position.z = random.NextUnit();
            // Seated on the ground: the height relative to the terrain's height range.
            tree.position.y = heightmap.GetWidth() > 0 && scale > 0 && std::isfinite(scale)
                                  ? heightmap.GetInterpolatedHeight(tree.position.x, tree.position.z) / scale
                                  : 0.0f;
            tree.widthScale = 1;
            tree.heightScale = 1;
            tree.color = ColorRGBA32{255, 255, 255, 255};
            tree.lightmapColor = ColorRGBA32{255, 255, 255, 255};
            tree.index = prototype;
            trees.GetInstances().push_back(tree);
        }
    }
    return true;
}
