#pragma once

// A benchmark row's own wind: while a scope lives, the zone list holds exactly the row's zones (the
// zones other rows made are disabled); when it ends, the row's zones are disabled and the others
// enabled again. Rows made in any order then see the same list.

#include "Runtime/Terrain/WindZone.h"

#include <algorithm>
#include <vector>

class WindZoneScope
{
public:
    explicit WindZoneScope(std::vector<WindZone*> own) : m_Own(std::move(own))
    {
        const WindZoneListNode& list = WindZone::GetWindZoneList();
        for (const WindZoneListNode* n = list.First(); n != &list; n = n->Next())
            if (std::find(m_Own.begin(), m_Own.end(), n->GetOwner()) == m_Own.end())
                m_Others.push_back(n->GetOwner());
        for (WindZone* zone : m_Others)
            zone->SetEnabled(false);
        for (WindZone* zone : m_Own)
            zone->SetEnabled(true);
    }
    ~WindZoneScope()
    {
        for (WindZone* zone : m_Own)
            zone->SetEnabled(false);
        for (WindZone* zone : m_Others)
            zone->SetEnabled(true);
    }
    WindZoneScope(const WindZoneScope&) = delete;
    WindZoneScope& operator=(const WindZoneScope&) = delete;

    // The number of zones listed now.
    static int Listed()
    {
        int count = 0;
        const WindZoneListNode& list = WindZone::GetWindZoneList();
        for (const WindZoneListNode* n = list.First(); n != &list; n = n->Next())
            ++count;
        return count;
    }

private:
    std::vector<WindZone*> m_Own;
    std::vector<WindZone*> m_Others;
};
