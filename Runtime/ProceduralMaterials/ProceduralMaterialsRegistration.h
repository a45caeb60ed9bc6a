#pragma once

// The procedural-material asset classes (today the package asset, SubstanceArchive). Adds the
// classes' registration hook (before the object model's registration runs; once).
void RegisterProceduralMaterialClasses();
