#pragma once

// Player Data folders for the start-up tests and the test host, written with the serialized-file
// writer: "mainData" with the global managers the player loads, and a built-in resources file.
// The object model must be up with the player's and the scripting runtime's classes (and, for the
// built-in file, the asset stand-ins below) registered.

#include <string>
#include <utility>
#include <vector>

class Object;

// Every global manager of mainData that has an implementation here: player settings, input, tags,
// time, delayed calls, build settings (the given level paths), the scripting manager naming the
// assemblies, the quality settings (the default levels). False when the file cannot be written.
// sceneObjects (path ID, object; the caller keeps and destroys them) are the first level's objects.
bool WritePlayerTestMainData(const std::string& path, const std::vector<std::string>& assemblies,
                             const std::vector<std::string>& levels,
                             const std::vector<std::pair<int, Object*>>& sceneObjects = {});

// Stand-in asset classes (font 128, material 21, texture 28, mesh 43: named objects with their
// class IDs) for built-in resource files; a module class-registration hook.
void RegisterBuiltinAssetStandIns();

// (local ID, class ID, name) of every object WritePlayerTestBuiltinResources writes.
struct BuiltinTestObject
{
    int localID;
    int classID;
    const char* name;
};
extern const BuiltinTestObject kBuiltinTestObjects[];
extern const int kBuiltinTestObjectCount;
// A built-in resources file with the objects above (needs RegisterBuiltinAssetStandIns).
bool WritePlayerTestBuiltinResources(const std::string& path);
