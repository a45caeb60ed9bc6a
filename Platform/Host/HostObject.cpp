#include "Platform/Host/HostObject.h"

HostObject* HostObject::Retain()
{
    m_RetainCount.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void HostObject::Release()
{
    if (m_RetainCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}
