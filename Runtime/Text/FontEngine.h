#pragma once

// The bridge to FreeType: one library per process (started at the Font class initialisation, every
// allocation under "Font" with alignment 16), faces opened from a font's own bytes and from system
// font files, the face search by names, fallback fonts and the system font map. Main thread only.

#include "Runtime/Text/Font.h"

#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_MemoryRec_;

// The family a dynamic font without names gets, and the built-in font's family.
extern const char* const kDefaultFontFamily;

// Copies the memory record into a block under "Font" and creates the library on it with the
// default modules. 7 (with an error) when that block cannot be had, FreeType's error otherwise.
int InitFreeTypeLibrary(FT_LibraryRec_*& library, const FT_MemoryRec_& memory);
void DoneFreeTypeLibrary(FT_LibraryRec_* library);
// Replaces the allocation of the memory-record block (null restores MemAlloc under "Font"): lets
// tests make it fail.
void SetFreeTypeRecordAllocatorForTesting(void* (*allocate)(size_t size));
// The engine's memory record (FreeTypeAlloc, FreeTypeFree, FreeTypeRealloc).
const FT_MemoryRec_& GetFreeTypeMemoryRecord();
// The process's library (null before the class initialisation or after a failed start).
FT_LibraryRec_* GetFreeTypeLibrary();

// The face search (see Font::RasterizeGlyph): the face that has a glyph for the code, null when
// none has; glyph (when given) receives that glyph's index in the face found.
FontFace FindFaceForCharacter(FontFaceMap& faces, const std::vector<std::string>& names,
                              const std::vector<PPtr<Font>>& fallbacks, int style, unsigned code,
                              unsigned* glyph = nullptr);
FontFace FindFaceWithCharacter(FontFaceMap& faces, const FontKey& key, const std::vector<PPtr<Font>>& fallbacks,
                               unsigned code, unsigned* glyph = nullptr);
FontFace FindFace(FontFaceMap& faces, const FontKey& key, const std::vector<PPtr<Font>>& fallbacks);

// Copies a bitmap of rows rows at the pitch (negative: bottom-up) into out, top row first, and
// returns the row length in bytes.
int CopyBitmapTopDown(const uint8_t* buffer, int rows, int pitch, std::vector<uint8_t>& out);

// Engine style bits of FreeType's face style flags (1 italic, 2 bold).
int EngineStyleFromFaceFlags(long styleFlags);

// Runs the refresh that follows a texture rebuild with the nesting counter raised.
void RunFontRebuildRefresh();
