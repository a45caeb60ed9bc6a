#pragma once

// The procedural-material classes (SubstanceArchive 184, ProceduralMaterial 185, ProceduralTexture
// 186). Adds the classes' registration hook (before the object model's registration runs; once);
// the hook also hands the material copy of class 185 to the material instancing and the
// procedural reload to the texture reloads. The package class's post-initialise hook creates the
// SubstanceSystem and its clean-up hook destroys it.
void RegisterProceduralMaterialClasses();
