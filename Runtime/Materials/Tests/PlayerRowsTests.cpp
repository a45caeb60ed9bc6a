// The shader rows of the player hooks, and the shut-down order through them.

#include "Runtime/Materials/MaterialsRegistration.h"
#include "Classes/PlatformPlayerHooks.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"

#include "Runtime/Startup/PlayerHookOwners.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"

TEST_F(MaterialsTest, PlayerRowsHoldTheAssetFunctions)
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    const PlayerLoopHooks saved = hooks;
    // The owners' registration that start-up runs (RuntimeInitialize).
    RegisterPlayerHookOwners();
    RegisterPlatformPlayerHooks();
    EXPECT_EQ(&Tintscript::InitShaderRuntime, hooks.InitShaderRuntime);
    EXPECT_EQ(&Shader::InitializeClass, hooks.ShaderInitializeClass);
    EXPECT_EQ(&Shader::CleanupClass, hooks.ShaderCleanupClass);
    EXPECT_EQ(&Shader::ReplaceQueuedShadersWithDefault, hooks.ShaderReloadAllShaders);
    EXPECT_EQ(&ClearAllMaterialPropertySheets, hooks.MaterialClearAllPropertySheets);

    // Shut-down order: every material drops its sheet through its row first.
    Shader* s = MakeShader(ShaderText("Rows", "SubShader { Pass { } }"));
    Material* a = MakeMaterial(s);
    Material* b = MakeMaterial(nullptr);
    ASSERT_NE(a->GetPropertySheet(), nullptr);
    ASSERT_NE(b->GetPropertySheet(), nullptr) << "the error shader's sheet";
    PlayerHook::MaterialClearAllPropertySheets();
    EXPECT_EQ(nullptr, a->GetPropertySheet());
    EXPECT_EQ(nullptr, b->GetPropertySheet());
    EXPECT_TRUE(a->IsPassCacheDirty());
    // The once-per-frame row replaces queued shaders.
    Shader::QueueForDefaultReplacement(s);
    PlayerHook::ShaderReloadAllShaders();
    EXPECT_FALSE(s->IsSupported());
    hooks = saved;
}
