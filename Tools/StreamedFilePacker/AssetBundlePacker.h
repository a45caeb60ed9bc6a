#pragma once

// Writes asset bundles for tools and tests: one to three contained serialized files (written with
// the engine's serialized-file writer) whose first holds the AssetBundle object at local ID 1, or
// at 2 after a PreloadData, packed as a "VorelWeb" or "VorelRaw" streamed file. Container paths are
// lower-cased; every asset's preload slice is its dependencies followed by the asset itself; the
// class hashes are the type-tree hashes the content builder stores in the build settings.

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Tools/StreamedFilePacker/StreamedFilePacker.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Object;

struct BundlePackAsset
{
    std::string path;
    Object* asset = nullptr;
    std::vector<Object*> dependencies;
};

struct BundlePackFile
{
    std::string name;
    // Written at ascending path IDs after the bundle object (first file) or from 1.
    std::vector<Object*> objects;
};

struct BundlePackInput
{
    std::vector<BundlePackFile> files;
    std::vector<BundlePackAsset> assets;
    Object* mainAsset = nullptr;
    std::vector<Object*> mainDependencies;
    bool preloadDataFirst = false;
    bool writeBundleObject = true;
    std::vector<AssetBundleScriptInfo> scripts;
    uint32_t runtimeCompatibility = 1;
    // Replaces the computed hash of a class (tests of the compatibility check).
    std::map<int, uint32_t> classHashOverrides;
};

// The type-tree hash of a class's stored layout (a fresh object after Reset).
uint32_t ClassTypeTreeHash(int classID);
// The contained serialized files, in order; false when an object could not be written.
bool WriteAssetBundleFiles(const BundlePackInput& input, std::vector<PackedContainedFile>& files);
// The whole streamed file (empty on failure).
std::vector<unsigned char> PackAssetBundle(const BundlePackInput& input, const StreamedFilePackOptions& options);
