#include "Classes/PlatformEvents.h"

#include "Classes/AppState/PlatformEngineHooks.h"

namespace PlatformEventsDetail
{
// Flag and the common-table entry of its script method.
struct PendingEvent
{
    bool pending;
    int entry;
};
PendingEvent gEvents[4] = {{false, 122}, {false, 125}, {false, 126}, {false, 127}};
}

using namespace PlatformEventsDetail;

void NotifyDisplaysUpdated()
{
    gEvents[0].pending = true;
}

void NotifyBannerClicked()
{
    gEvents[1].pending = true;
}

void NotifyBannerLoaded()
{
    gEvents[2].pending = true;
}

void NotifyInterstitialLoaded()
{
    gEvents[3].pending = true;
}

void SendPlatformNotificationsToScripts()
{
    for (PendingEvent& e : gEvents)
    {
        if (!e.pending)
            continue;
        if (GetPlatformEngineHooks().InvokeCommonScriptMethod)
            GetPlatformEngineHooks().InvokeCommonScriptMethod(e.entry);
        e.pending = false;
    }
}
