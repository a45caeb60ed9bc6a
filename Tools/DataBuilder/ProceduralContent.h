#pragma once

// Procedural materials a description builds from the package of an archive (whose m_PackageData
// payload is a ".prockit" package description, compiled when read):
//
//   object 60 SubstanceArchive
//     m_PackageData = file "Procedural/Stone.prockit"
//   object 61 ProceduralMaterial
//     m_SubstancePackage = (60)               the archive first
//     prototype = "Stone"                     m_PrototypeName and m_Inputs from the package
//     m_LoadingBehavior = 1                   flags, behaviour, rate and input values after it
//     m_Textures = [(62)]
//   object 62 ProceduralTexture
//     m_SubstanceMaterial = (61)              the material first
//     output = 200                            the output's identifier; Type from the package
//     Format = 1
//     bake = true                             baked pixels computed by the kit now (after Format)
//
// The inputs are those of the prototype in package order: name, kit type, identifier, index,
// range, default value, and as affected outputs every output that reads the input (the built-in
// "$outputsize", "$randomseed" and "$time" affect every output). Tools only; main thread.

#include <string>

class Object;

bool IsProceduralContentAssignment(const std::string& className, const std::string& path);
// False with the reason: a prototype or output the package lacks, a material or archive not made yet, a kit that cannot link or compute the output.
bool ApplyProceduralContent(Object& object, const std::string& path, const std::string& valueText,
                            std::string& error);
