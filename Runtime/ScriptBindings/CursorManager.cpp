// The cursor state and the body of VorelEngine.Cursor's internal call.

#include "Runtime/ScriptBindings/CursorManager.h"

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Textures/Texture.h"

#include "ICallPrototypes.gen.h"

#include <cmath>

namespace
{
CursorManager* s_CursorManager = nullptr;

void SetDefaultCursorHook(Object* texture, Vector2f hotspot) { CursorManager::Instance().SetDefaultCursor(texture, hotspot); }
}

CursorManager& CursorManager::Instance()
{
    if (!s_CursorManager)
        s_CursorManager = new CursorManager();
    return *s_CursorManager;
}

void CursorManager::Cleanup()
{
    delete s_CursorManager;
    s_CursorManager = nullptr;
}

void CursorManager::SetDefaultCursor(Object* texture, Vector2f hotspot)
{
    m_Default = CursorRecord();
    m_Default.textureInstanceID = texture ? texture->GetInstanceID() : 0;
    m_Default.hotspot = hotspot;
    m_DefaultSet = true;
    m_Current = m_Default;
}

void CursorManager::SetCursor(Texture* texture, Vector2f hotspot)
{
    if (!texture)
    {
        m_Current = m_Default;
        return;
    }
    const uint32_t key = texture->GetTextureID();
    auto found = m_Entries.find(key);
    if (found != m_Entries.end())
    {
        const Vector2f& stored = found->second.hotspot;
        if (std::fabs(stored.x - hotspot.x) < 0.000001f && std::fabs(stored.y - hotspot.y) < 0.000001f)
        {
            m_Current = found->second;
            return;
        }
        m_Entries.erase(found);
    }
    CursorRecord record;
    record.textureInstanceID = texture->GetInstanceID();
    record.hotspot = hotspot;
    m_Entries[key] = record;
    m_Current = record;
}

void RegisterCursorPlayerHooks() { GetPlayerLoopHooks().CursorManagerSetDefaultCursor = &SetDefaultCursorHook; }

// The mode (hardware or software cursor) makes no difference in this player.
void ICall_VorelEngine_Cursor_INTERNAL_CALL_SetCursor(MonoObject* texture, Vector2f* hotspot, int32_t)
{
    CursorManager::Instance().SetCursor(texture ? ScriptingObjectTo<Texture>(texture) : nullptr, *hotspot);
}
