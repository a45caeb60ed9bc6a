#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"

#include <cstring>
#include <vector>

namespace
{
struct FieldRename
{
    std::string className;
    std::string oldName;
    std::string newName;
};

std::vector<FieldRename>& FieldRenames()
{
    static std::vector<FieldRename> renames;
    return renames;
}

FieldRename* FindFieldRename(const char* className, const char* oldName)
{
    for (FieldRename& rename : FieldRenames())
        if (rename.className == className && rename.oldName == oldName)
            return &rename;
    return nullptr;
}
}

void RegisterSerializedFieldRename(const char* className, const char* oldName, const char* newName)
{
    if (FieldRename* existing = FindFieldRename(className, oldName))
        existing->newName = newName;
    else
        FieldRenames().push_back(FieldRename{className, oldName, newName});
}

const char* GetSerializedFieldRename(const char* className, const char* oldName)
{
    const FieldRename* rename = FindFieldRename(className, oldName);
    return rename ? rename->newName.c_str() : nullptr;
}

namespace
{
std::vector<std::pair<std::string, std::string>>& TypeRenames()
{
    static std::vector<std::pair<std::string, std::string>> renames;
    return renames;
}
}

void RegisterSerializedTypeRename(const char* oldTypeName, const char* newTypeName)
{
    for (auto& rename : TypeRenames())
        if (rename.first == oldTypeName)
        {
            rename.second = newTypeName;
            return;
        }
    TypeRenames().emplace_back(oldTypeName, newTypeName);
}

const char* GetSerializedTypeRename(const char* oldTypeName)
{
    for (const auto& rename : TypeRenames())
        if (rename.first == oldTypeName)
            return rename.second.c_str();
    return nullptr;
}
