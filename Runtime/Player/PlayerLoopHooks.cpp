#include "Runtime/Player/PlayerLoopHooks.h"

#include <cstring>

// File-local helpers (a named namespace: unity batches share translation units).
namespace PlayerLoopHooksDetail
{
PlayerLoopHooks s_PlayerLoopHooks = {};

const char* const kPlayerLoopHookNames[] = {
#define VOREL_PLAYER_HOOK_NAME(group, name, result, parameters, arguments, whenEmpty) #name,
    VOREL_PLAYER_HOOK_LIST(VOREL_PLAYER_HOOK_NAME)
#undef VOREL_PLAYER_HOOK_NAME
};

const char* const kPlayerLoopHookGroups[] = {
#define VOREL_PLAYER_HOOK_GROUP(group, name, result, parameters, arguments, whenEmpty) #group,
    VOREL_PLAYER_HOOK_LIST(VOREL_PLAYER_HOOK_GROUP)
#undef VOREL_PLAYER_HOOK_GROUP
};

// Every row is one function pointer, so the record reads as an array of rows.
typedef void (*AnyHookFunction)();
static_assert(sizeof(PlayerLoopHooks) == kPlayerLoopHookCount * sizeof(AnyHookFunction), "one pointer per row");
}  // namespace PlayerLoopHooksDetail

using namespace PlayerLoopHooksDetail;

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return s_PlayerLoopHooks;
}

void ClearPlayerLoopHooks()
{
    s_PlayerLoopHooks = PlayerLoopHooks();
}

const char* GetPlayerLoopHookName(int row)
{
    return row >= 0 && row < kPlayerLoopHookCount ? kPlayerLoopHookNames[row] : nullptr;
}

const char* GetPlayerLoopHookGroup(int row)
{
    return row >= 0 && row < kPlayerLoopHookCount ? kPlayerLoopHookGroups[row] : nullptr;
}

bool IsPlayerLoopHookSet(int row)
{
    if (row < 0 || row >= kPlayerLoopHookCount)
        return false;
    AnyHookFunction function;
    std::memcpy(&function, reinterpret_cast<const char*>(&s_PlayerLoopHooks) + row * sizeof(AnyHookFunction),
                sizeof(function));
    return function != nullptr;
}
