#pragma once

// Terrain data a description builds from a raw height payload:
//
//   object 40 TerrainData
//     m_Name = "Hills"
//     heights = file "Payloads/hills-257.r16"   r x r little-endian unsigned 16-bit values, rows
//                                               of constant z first ([y, x], as scripts pass
//                                               heights); r = sqrt(bytes / 2) = 16 * 2^k + 1
//     size = [256, 40, 256]                     world size x, y (height range), z
//     m_DetailDatabase.m_TreePrototypes = [{(12), 1}]   every other field: plain assignments
//     detailResolution = [256, 16]              detail cells per side, cells per patch
//     detailLayer[0] = file "Payloads/grass-256.r8"   the layer's counts: resolution x resolution
//                                               bytes, rows of constant z first ([y, x])
//     trees = [0, 1000, 7]                      [prototype, count, seed]: count instances of the
//                                               tree prototype at positions drawn from the seed
//                                               (one line per prototype and seed; lines add up)
//
// Each value v becomes the normalized height v / 65535 (a sample of v * 32766 / 65535, rounded),
// given to the engine's own Heightmap::SetResolution, Heightmap::SetHeights and, with size,
// Heightmap::SetSize, so the stored level-of-detail arrays are the engine's. The two lines and
// detailResolution (DetailDatabase::SetDetailResolution) are applied before the object's other
// assignments; the detail layers (DetailDatabase::SetLayers) after them, once the prototypes they
// name exist. Tools only; main thread.

#include <functional>
#include <string>
#include <vector>

class Object;
struct DataFieldAssignment;

// Whether the assignment at the path of an object of the class is one of the terrain lines.
bool IsTerrainContentAssignment(const std::string& className, const std::string& path);

// Applies the terrain lines among the assignments to the terrain data, reading the payload through
// readFile. False with the line of the refused assignment and the reason: a value that is not a
// file, a payload whose byte count gives no resolution of the form 16 * 2^k + 1 (k up to 8), a
// size that is not three finite numbers, or a size without heights.
bool ApplyTerrainContent(Object& terrainData, const std::vector<DataFieldAssignment>& assignments,
                         const std::function<bool(const std::string& path, std::string& bytes, std::string& error)>& readFile,
                         int& errorLine, std::string& error);

// Applies the trees lines after the other assignments, once the prototypes they name exist. Each
// line draws its own generator, Xorshift128 with the words (seed, 362436069, 521288629, 88675123)
// (seed 0 taken as 1): per tree x = next / 2^32, then z = next / 2^32, relative to the terrain
// size; y is the heightmap's interpolated height there (the tree stands on the ground); width and
// height scale 1; colour and lightmap colour white. False with the line and the reason: a value
// that is not three whole numbers (a seed up to 2^24, exact in the parsed value), a prototype the terrain data lacks, a count outside 0 to 100000.
bool ApplyTerrainTrees(Object& terrainData, const std::vector<DataFieldAssignment>& assignments, int& errorLine,
                       std::string& error);

// Applies the detailLayer lines after the other assignments. False with the line and the reason: a
// value that is not a file, an index that is not a number, a payload of another size than the
// detail resolution squared, a layer without a prototype.
bool ApplyTerrainDetailLayers(Object& terrainData, const std::vector<DataFieldAssignment>& assignments,
                              const std::function<bool(const std::string& path, std::string& bytes, std::string& error)>& readFile,
                              int& errorLine, std::string& error);
