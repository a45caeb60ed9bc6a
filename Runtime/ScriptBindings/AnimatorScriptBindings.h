#pragma once

// The script side's human description as the avatar builder's: every element read at Mono's
// layout, a use-default-values flag other than 1 marking the limit as the description's own.
// Null arrays are empty, null names "". Main thread.

#include "Runtime/Animator/AvatarBuilder.h"

struct ScriptingHumanDescription;

HumanDescription ScriptingToHumanDescription(const ScriptingHumanDescription& managed);
