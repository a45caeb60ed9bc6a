// Bodies of VorelTests.BundleCalls: bundles packed from text assets and a game object.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Tools/StreamedFilePacker/AssetBundlePacker.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstring>

namespace
{
TextAsset* MakeText(const char* name, const char* text)
{
    TextAsset* asset = static_cast<TextAsset*>(Object::Produce(ClassID::TextAsset, 0, kMemBaseObject, kCreateObjectDefault));
    asset->SetName(name);
    asset->StoreText(text);
    return asset;
}

std::string FileName(int variant, const char* suffix)
{
    return FormatString("CAB-hosted%d%s", variant, suffix);
}
}

MonoArray* ICall_VorelTests_BundleCalls_MakeBundle(MonoBoolean compressed, MonoBoolean withBundleObject, int32_t variant)
{
    TextAsset* hello = MakeText("hello", "hello");
    TextAsset* other = MakeText("other", "other");
    TextAsset* root = MakeText("root", "root");
    TextAsset* leaf = MakeText("dep-leaf", "leaf");
    TextAsset* main = MakeText("main", "main");
    GameObject* thing = CreateGameObject("Thing", true, 0, {"Transform"});

    BundlePackInput input;
    input.writeBundleObject = withBundleObject != 0;
    input.files.push_back(BundlePackFile{FileName(variant, ""), {hello, other, root, main, thing}});
    for (int i = 0; i < thing->GetComponentCount(); ++i)
        input.files[0].objects.push_back(&thing->GetComponentAtIndex(i));
    input.files.push_back(BundlePackFile{FileName(variant, "-deps"), {leaf}});
    input.assets = {{"Texts/Hello", hello, {}}, {"Texts/Other", other, {}}, {"Deps/Root", root, {leaf}},
                    {"Prefabs/Thing", thing, {}}};
    input.mainAsset = main;
    StreamedFilePackOptions options;
    options.compressed = compressed != 0;
    options.levelsBeforeUsable = 2;
    const std::vector<unsigned char> bytes = PackAssetBundle(input, options);

    DestroyObjectImmediate(thing, true);
    for (Object* object : std::initializer_list<Object*>{hello, other, root, leaf, main})
        DeleteObjectLocked(object);

    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), bytes.size());
    if (!bytes.empty())
        memcpy(mono_array_addr_with_size(array, 1, 0), bytes.data(), bytes.size());
    return array;
}

MonoBoolean ICall_VorelTests_BundleCalls_IsFileOpen(int32_t variant)
{
    FilePersistentManager& manager = GetPersistentManager();
    return manager.IsStreamLoaded(FileName(variant, "")) || manager.IsStreamLoaded(FileName(variant, "-deps"));
}
