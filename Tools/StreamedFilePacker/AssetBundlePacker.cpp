#include "Tools/StreamedFilePacker/AssetBundlePacker.h"

#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Player/LevelLoading.h"
#include "Tools/DataBuilder/TypeTreeHash.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <memory>
#include <set>

uint32_t ClassTypeTreeHash(int classID)
{
    Object* produced = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (!produced)
        return 0;
    produced->Reset();
    TypeTree tree;
    GenerateTypeTree(*produced, tree, 0);
    DeleteObjectLocked(produced);
    return TypeTreeHash(tree);
}

namespace
{
struct Placement
{
    size_t file;
    int32_t pathID;
};

void AddSlice(AssetBundle& bundle, AssetBundleAssetInfo& info, const std::vector<Object*>& dependencies, Object* asset)
{
    info.preloadIndex = int(bundle.m_PreloadTable.size());
    for (Object* dependency : dependencies)
        bundle.m_PreloadTable.push_back(PPtr<Object>(dependency));
    if (asset)
        bundle.m_PreloadTable.push_back(PPtr<Object>(asset));
    info.preloadSize = int(bundle.m_PreloadTable.size()) - info.preloadIndex;
    info.asset = PPtr<Object>(asset);
}
}

bool WriteAssetBundleFiles(const BundlePackInput& input, std::vector<PackedContainedFile>& files)
{
    files.clear();
    if (input.files.empty())
        return false;
    std::vector<Object*> owned;
    AssetBundle* bundle = nullptr;
    PreloadData* preloadData = nullptr;
    if (input.writeBundleObject)
    {
        bundle = static_cast<AssetBundle*>(Object::Produce(ClassID::AssetBundle, 0, kMemBaseObject, kCreateObjectDefault));
        if (!bundle)
            return false;
        owned.push_back(bundle);
        for (const BundlePackAsset& asset : input.assets)
        {
            AssetBundleAssetInfo info;
            AddSlice(*bundle, info, asset.dependencies, asset.asset);
            bundle->m_Container.emplace(ToLowerAscii(asset.path), info);
        }
        AddSlice(*bundle, bundle->m_MainAsset, input.mainDependencies, input.mainAsset);
        bundle->m_ScriptCompatibility = input.scripts;
        bundle->m_RuntimeCompatibility = input.runtimeCompatibility;
        std::set<int> classes;
        for (const BundlePackFile& file : input.files)
            for (Object* object : file.objects)
                classes.insert(object->GetClassID());
        for (int classID : classes)
        {
            auto overridden = input.classHashOverrides.find(classID);
            bundle->m_ClassCompatibility.emplace_back(
                classID, overridden != input.classHashOverrides.end() ? overridden->second : ClassTypeTreeHash(classID));
        }
    }
    if (input.preloadDataFirst)
    {
        preloadData = static_cast<PreloadData*>(Object::Produce(ClassID::PreloadData, 0, kMemBaseObject, kCreateObjectDefault));
        if (!preloadData)
            return false;
        owned.push_back(preloadData);
    }

    // Where every object goes, so that each file names the others' objects as external ones.
    std::vector<std::vector<std::pair<int32_t, Object*>>> layout(input.files.size());
    int32_t firstPathID = 1;
    if (preloadData)
        layout[0].push_back({firstPathID++, preloadData});
    if (bundle)
        layout[0].push_back({firstPathID++, bundle});
    for (size_t f = 0; f < input.files.size(); ++f)
    {
        int32_t pathID = f == 0 ? firstPathID : 1;
        for (Object* object : input.files[f].objects)
            layout[f].push_back({pathID++, object});
    }
    bool ok = true;
    for (size_t f = 0; f < input.files.size() && ok; ++f)
    {
        SerializedFileWriter writer;
        for (const auto& placed : layout[f])
            writer.AddObject(placed.first, *placed.second);
        for (size_t other = 0; other < input.files.size(); ++other)
            if (other != f)
                for (const auto& placed : layout[other])
                    writer.AddExternalObject(placed.second->GetInstanceID(), input.files[other].name, placed.first);
        PackedContainedFile file{input.files[f].name, {}};
        ok = writer.Build(file.bytes);
        files.push_back(std::move(file));
    }
    for (Object* object : owned)
        DeleteObjectLocked(object);
    return ok;
}

std::vector<unsigned char> PackAssetBundle(const BundlePackInput& input, const StreamedFilePackOptions& options)
{
    std::vector<PackedContainedFile> files;
    if (!WriteAssetBundleFiles(input, files))
        return {};
    return PackStreamedFile(files, options);
}
