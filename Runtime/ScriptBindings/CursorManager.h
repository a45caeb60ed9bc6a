#pragma once

// The cursor state behind VorelEngine.Cursor: the default cursor (from the player settings), the
// current cursor, and one stored record per texture that has been set as the cursor, keyed by the
// texture's device texture ID. Made on first use, freed at shutdown. Main thread only.

#include "Runtime/Core/Math/Vector2.h"

#include <cstdint>
#include <map>

class Object;
class Texture;

struct CursorRecord
{
    int kind = 0;
    int textureInstanceID = 0;
    Vector2f hotspot = Vector2f(0.0f, 0.0f);
};

class CursorManager
{
public:
    static CursorManager& Instance();
    // Frees the state (engine shutdown; tests).
    static void Cleanup();

    // The default and the current cursor become the texture (null: no texture) with the hot spot.
    void SetDefaultCursor(Object* texture, Vector2f hotspot);
    // Null restores the default; a texture reuses its stored record when the hot spot is the same
    // (within 0.000001 on both axes), else its record is replaced.
    void SetCursor(Texture* texture, Vector2f hotspot);

    const CursorRecord& GetCurrentCursor() const { return m_Current; }
    const CursorRecord& GetDefaultCursor() const { return m_Default; }
    bool HasDefaultCursor() const { return m_DefaultSet; }
    int GetEntryCount() const { return int(m_Entries.size()); }

private:
    CursorRecord m_Default;
    CursorRecord m_Current;
    bool m_DefaultSet = false;
    std::map<uint32_t, CursorRecord> m_Entries;
};

// Fills the cursor row of the player-loop hooks.
void RegisterCursorPlayerHooks();
