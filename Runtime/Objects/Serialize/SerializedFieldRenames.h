#pragma once

// Renamed serialized fields: (class name, old field name, new field name). A reader that matches
// stored type trees against the current ones reads a stored field of the old name into the field
// of the new name. The player's binary reader reads files without type trees and never consults
// it. Filled by classes' static initialisers on the main thread; reads are main-thread only.

#include <string>

// Records the rename; registering the same (class, old name) again replaces its new name.
void RegisterSerializedFieldRename(const char* className, const char* oldName, const char* newName);
// The new name the class reads a stored field of the old name as, or null when it was not renamed.
const char* GetSerializedFieldRename(const char* className, const char* oldName);

// Renamed stored types ("PPtr<LodMesh>" read as "PPtr<Mesh>"), matched the same way.
void RegisterSerializedTypeRename(const char* oldTypeName, const char* newTypeName);
// The current name of a stored type name, or null when it was not renamed.
const char* GetSerializedTypeRename(const char* oldTypeName);
