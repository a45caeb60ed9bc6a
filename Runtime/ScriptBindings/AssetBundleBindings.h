#pragma once

// Installs the scripting runtime's answer for the asset-bundle compatibility check (script
// classes by full name and their serialization hash). Called with the player's hook registration.
void RegisterAssetBundleScriptingHooks();
