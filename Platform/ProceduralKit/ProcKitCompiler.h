#pragma once
// Compiles the text description of a package into package bytes. One statement a line, '#' starts
// a comment:
//   prototype <name>
//   input <identifier> <name> <type> [d0 d1 d2 d3 [min max]]
//   output <uid> <usage> <generator> [param ...]
// Types: float float2 float3 float4 int image string font int2 int3 int4. Generators: uniform
// (colour), checker (colour, colour, tiles), gradient (left colour, right colour), noise (low
// colour, high colour, cells), image (input). A parameter is "@<identifier>" for an input or up to
// four comma-separated numbers. Prototypes lacking "$outputsize", "$randomseed" or "$time" get them,
// numbered past the package's largest input identifier.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/ProceduralKit/ProcKitPackage.h"

// Returns true and fills package; on failure false with error naming the line.
bool ProcKitCompileDescription(const std::string& text, ProcKitPackage& package, std::string& error);
bool ProcKitCompileDescriptionToBytes(const std::string& text, std::vector<uint8_t>& bytes, std::string& error);
