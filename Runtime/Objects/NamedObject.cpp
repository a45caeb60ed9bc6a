#include "Runtime/Objects/NamedObject.h"

#include <cstring>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
VOREL_IMPLEMENT_ABSTRACT_CLASS(NamedObject, nullptr, nullptr, nullptr)

void NamedObject::SetName(const char* name)
{
    if (!name)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) == 0)
        return;
    m_Name.Set(name, GetMemoryLabel());
}
