#include "Tools/DataBuilder/NavMeshContent.h"

#include "Runtime/Navigation/NavMesh.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/NavTileWriter/NavTileWriter.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

namespace
{
const char kPrefix[] = "navmesh ";
const char kGrid[] = "navmesh grid";

// "(a, b, ...)" of finite numbers.
bool ReadTuple(const std::string& text, size_t& at, std::vector<float>& out)
{
    auto peek = [&]() {
        while (at < text.size() && std::isspace((unsigned char)text[at]))
            ++at;
        return at < text.size() ? text[at] : '\0';
    };
    if (peek() != '(')
        return false;
    ++at;
    for (;;)
    {
        peek();
        const char* start = text.c_str() + at;
        char* end = nullptr;
        const float value = std::strtof(start, &end);
        if (end == start || !std::isfinite(value))
            return false;
        at += size_t(end - start);
        out.push_back(value);
        const char next = peek();
        ++at;
        if (next == ')')
            return true;
        if (next != ',')
            return false;
    }
}

bool ReadOneTuple(const std::string& text, std::vector<float>& out)
{
    size_t at = 0;
    if (!ReadTuple(text, at, out))
        return false;
    while (at < text.size() && std::isspace((unsigned char)text[at]))
        ++at;
    return at == text.size();
}

// "[(...), ...]", possibly empty.
bool ReadTupleList(const std::string& text, std::vector<std::vector<float>>& out)
{
    size_t at = 0;
    auto peek = [&]() {
        while (at < text.size() && std::isspace((unsigned char)text[at]))
            ++at;
        return at < text.size() ? text[at] : '\0';
    };
    if (peek() != '[')
        return false;
    ++at;
    if (peek() == ']')
    {
        ++at;
        return peek() == '\0';
    }
    for (;;)
    {
        out.emplace_back();
        if (!ReadTuple(text, at, out.back()))
            return false;
        const char next = peek();
        ++at;
        if (next == ']')
            return peek() == '\0';
        if (next != ',')
            return false;
    }
}

bool IsInteger(float value, float low, float high)
{
    return value == std::floor(value) && value >= low && value <= high;
}

// "navmesh tile[N]" with the rest after it ("", " polygons", " connections").
bool ParseTilePath(const std::string& path, int& index, std::string& rest)
{
    const std::string head = "navmesh tile[";
    if (path.compare(0, head.size(), head) != 0)
        return false;
    const size_t close = path.find(']', head.size());
    if (close == std::string::npos || close == head.size())
        return false;
    const std::string digits = path.substr(head.size(), close - head.size());
    for (char c : digits)
        if (!std::isdigit((unsigned char)c))
            return false;
    if (digits.size() > 6)
        return false;
    index = std::atoi(digits.c_str());
    rest = path.substr(close + 1);
    return true;
}

struct TileLines
{
    const DataFieldAssignment* cell = nullptr;
    const DataFieldAssignment* polygons = nullptr;
    const DataFieldAssignment* connections = nullptr;
};
} // namespace

bool IsNavMeshContentAssignment(const std::string& className, const std::string& path)
{
    return className == "NavMesh" && path.compare(0, sizeof(kPrefix) - 1, kPrefix) == 0;
}

bool ReadNavMeshContent(const std::vector<DataFieldAssignment>& assignments, NavTileWriterInput& input, int& errorLine,
                        std::string& error)
{
    const DataFieldAssignment* grid = nullptr;
    std::map<int, TileLines> tiles;
    for (const DataFieldAssignment& assignment : assignments)
    {
        if (!IsNavMeshContentAssignment("NavMesh", assignment.path))
            continue;
        errorLine = assignment.line;
        if (assignment.path == kGrid)
        {
            grid = &assignment;
            continue;
        }
        int index = 0;
        std::string rest;
        if (!ParseTilePath(assignment.path, index, rest))
            return error = "unknown nav-mesh line '" + assignment.path + "'", false;
        TileLines& lines = tiles[index];
        const DataFieldAssignment** slot = rest.empty() ? &lines.cell
                                           : rest == " polygons" ? &lines.polygons
                                           : rest == " connections" ? &lines.connections
                                                                    : nullptr;
        if (!slot)
            return error = "unknown nav-mesh line '" + assignment.path + "'", false;
        if (*slot)
            return error = "'" + assignment.path + "' is given twice", false;
        *slot = &assignment;
    }
    if (!grid && tiles.empty())
        return true;
    if (!grid)
        return error = "a nav mesh with tiles needs its 'navmesh grid' line", false;
    errorLine = grid->line;
    std::vector<float> g;
    if (!ReadOneTuple(grid->value, g) || (g.size() != 5 && g.size() != 7))
        return error = "navmesh grid: (origin x, y, z, tile width, tile height [, max tiles, max polygons])", false;
    input = NavTileWriterInput();
    for (int k = 0; k < 3; ++k)
        input.origin[k] = g[size_t(k)];
    input.tileWidth = g[3];
    input.tileHeight = g[4];
    if (g.size() == 7)
    {
        if (!IsInteger(g[5], 0, 1 << 22) || !IsInteger(g[6], 0, 1 << 22))
            return error = "navmesh grid: max tiles and max polygons are whole numbers", false;
        input.maxTiles = int(g[5]);
        input.maxPolys = int(g[6]);
    }
    int expected = 0;
    for (const auto& entry : tiles)
    {
        const TileLines& lines = entry.second;
        const DataFieldAssignment* first = lines.cell ? lines.cell : lines.polygons ? lines.polygons : lines.connections;
        errorLine = first->line;
        if (entry.first != expected++)
            return error = "nav-mesh tiles are numbered from 0 without gaps (tile " + std::to_string(expected - 1) +
                           " is missing)", false;
        if (!lines.cell)
            return error = "navmesh tile[" + std::to_string(entry.first) + "] has no cell line", false;
        NavTileWriterTile tile;
        std::vector<float> c;
        errorLine = lines.cell->line;
        if (!ReadOneTuple(lines.cell->value, c) || (c.size() != 3 && c.size() != 6) || !IsInteger(c[0], -1e6f, 1e6f) ||
            !IsInteger(c[1], -1e6f, 1e6f) || !IsInteger(c[2], 0, 255))
            return error = "navmesh tile: (cell x, cell y, layer [, walkable height, radius, climb]) with whole cell "
                           "numbers and a layer 0..255", false;
        tile.x = int(c[0]);
        tile.y = int(c[1]);
        tile.layer = int(c[2]);
        if (c.size() == 6)
        {
            tile.walkableHeight = c[3];
            tile.walkableRadius = c[4];
            tile.walkableClimb = c[5];
        }
        if (lines.polygons)
        {
            errorLine = lines.polygons->line;
            std::vector<std::vector<float>> polygons;
            const char* shape = "navmesh polygons: a list [(area, x, y, z, ...), ...] of an area 0..31 and 3 to 6 vertices";
            if (!ReadTupleList(lines.polygons->value, polygons))
                return error = shape, false;
            for (const std::vector<float>& p : polygons)
            {
                if (p.size() < 10 || p.size() > 19 || (p.size() - 1) % 3 != 0 || !IsInteger(p[0], 0, 31))
                    return error = shape, false;
                NavTileWriterPolygon polygon;
                polygon.area = uint8_t(p[0]);
                for (size_t v = 1; v < p.size(); v += 3)
                    polygon.vertices.push_back(Vector3f(p[v], p[v + 1], p[v + 2]));
                tile.polygons.push_back(polygon);
            }
        }
        if (lines.connections)
        {
            errorLine = lines.connections->line;
            std::vector<std::vector<float>> connections;
            const char* shape = "navmesh connections: a list [(start x, y, z, end x, y, z, radius, bidirectional 0|1, "
                                "area 0..31), ...]";
            if (!ReadTupleList(lines.connections->value, connections))
                return error = shape, false;
            for (const std::vector<float>& l : connections)
            {
                if (l.size() != 9 || !(l[6] >= 0.0f) || !IsInteger(l[7], 0, 1) || !IsInteger(l[8], 0, 31))
                    return error = shape, false;
                NavTileWriterConnection connection;
                connection.start = Vector3f(l[0], l[1], l[2]);
                connection.end = Vector3f(l[3], l[4], l[5]);
                connection.radius = l[6];
                connection.bidirectional = l[7] != 0.0f;
                connection.area = uint8_t(l[8]);
                tile.connections.push_back(connection);
            }
        }
        input.tiles.push_back(tile);
    }
    return true;
}

bool ApplyNavMeshContent(Object& object, const std::vector<DataFieldAssignment>& assignments, int& errorLine,
                         std::string& error)
{
    NavMesh* navMesh = dynamic_cast<NavMesh*>(&object);
    if (!navMesh)
        return true;
    NavTileWriterInput input;
    bool any = false;
    for (const DataFieldAssignment& assignment : assignments)
        any = any || IsNavMeshContentAssignment("NavMesh", assignment.path);
    if (!any)
        return true;
    if (!ReadNavMeshContent(assignments, input, errorLine, error))
        return false;
    // Each tile alone first, so that a refusal names the tile's own line.
    std::map<int, int> polygonLines;
    for (const DataFieldAssignment& assignment : assignments)
    {
        int index = 0;
        std::string rest;
        if (ParseTilePath(assignment.path, index, rest) && (rest == " polygons" || (rest.empty() && !polygonLines.count(index))))
            polygonLines[index] = assignment.line;
    }
    for (size_t i = 0; i < input.tiles.size(); ++i)
    {
        std::vector<uint8_t> blob;
        std::string reason;
        if (!WriteNavTile(input, input.tiles[i], blob, reason))
        {
            errorLine = polygonLines[int(i)];
            error = "navmesh tile[" + std::to_string(i) + "]: " + reason;
            return false;
        }
    }
    std::vector<uint8_t> set;
    std::string reason;
    if (!WriteNavTileSet(input, set, reason))
    {
        error = "the nav-mesh tile set: " + reason;
        return false;
    }
    navMesh->SetMeshData(set.data(), set.size());
    return true;
}
