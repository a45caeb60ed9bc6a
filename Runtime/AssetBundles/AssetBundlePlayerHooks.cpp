#include "Runtime/AssetBundles/AssetBundlePlayerHooks.h"

#include "Runtime/AssetBundles/WebStream.h"
#include "Runtime/Player/PlayerLoopHooks.h"

void RegisterAssetBundlePlayerHooks()
{
    GetPlayerLoopHooks().UpdateWebStreams = &WebStream::UpdateAll;
}
