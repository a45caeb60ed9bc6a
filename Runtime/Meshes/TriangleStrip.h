#pragma once

// Triangle strips. Entries i, i + 1, i + 2 form triangle i; odd triangles are read with their first
// two entries swapped so that every triangle keeps the winding of the first; a triangle with two
// equal entries is degenerate and stands for nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

// Turns a triangle list into one strip (all strips found, joined with degenerate triangles).
// 1 with the strip in out; 0 with out empty when there are no indices or an edge is shared by
// three or more triangles.
int Stripify(const uint32_t* indices, size_t indexCount, std::vector<uint32_t>& out);

size_t CountTrianglesInStrip(const uint16_t* strip, size_t count);
size_t CountTrianglesInStrip(const uint32_t* strip, size_t count);
// Appends the strip's triangles (3 x the triangle count indices).
void AppendStripTriangles16(const uint16_t* strip, size_t count, std::vector<uint32_t>& out);
void AppendStripTriangles32(const uint32_t* strip, size_t count, std::vector<uint32_t>& out);
// Writes the strip's triangles into destination (room for 3 x CountTrianglesInStrip); returns the
// indices written.
size_t Destripify(const uint16_t* strip, size_t count, uint16_t* destination);
