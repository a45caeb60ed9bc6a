// The output cache files of procedural materials (one file per output in a folder named after the
// material's hash) and the preset text of a material's input values.

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/ProceduralMaterials/ProceduralCacheServices.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <utility>
#include <vector>

namespace
{
ProceduralCacheServices s_CacheServices;

const size_t kCacheRecordBytes = 12;
const size_t kCacheHeaderBytes = 16;

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// Bytes of an output's pixel chain in the texture's run-time format; -1 for a record that no
// texture of that format could hold.
int64_t CachedOutputBytes(const SubstanceOutputTexture& record, TextureFormat format)
{
    if (record.width == 0 || record.height == 0)
        return -1;
    const int full = CalculateMipMapCount3D(record.width, record.height, 1);
    const int mips = record.mipCount == 0 ? full : record.mipCount;
    if (mips > full)
        return -1;
    return CalculateMipMapOffset(record.width, record.height, format, mips);
}

std::string CacheFileName(const ProceduralTexture& texture)
{
    char name[32];
    std::snprintf(name, sizeof name, "%u.cache", texture.GetPackageUID());
    return name;
}

// ---- preset text: numbers in the C locale whatever the process locale is ----

std::string FormatFloatC(float v)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(6);
    out << double(v);
    return out.str();
}

double ParseDoubleC(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    return in.fail() ? 0.0 : v;
}

int ParseIntC(const std::string& text)
{
    // atoi: leading blanks, a sign and digits; anything else ends the number.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (text[i] - '0'), int64_t(1) << 32);
    v = negative ? -v : v;
    return int(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

std::string EscapeXML(const std::string& text)
{
    std::string out;
    for (char c : text)
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    return out;
}

std::string UnescapeXML(const std::string& text)
{
    static const std::pair<const char*, char> kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    std::string out;
    for (size_t i = 0; i < text.size();)
    {
        bool replaced = false;
        if (text[i] == '&')
            for (const auto& e : kEntities)
            {
                const size_t n = std::strlen(e.first);
                if (text.compare(i, n, e.first) == 0)
                {
                    out += e.second;
                    i += n;
                    replaced = true;
                    break;
                }
            }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

// Values of a kit input type in a preset: the count and whether they print as integers.
int PresetValueCount(int type, bool& integer)
{
    integer = false;
    switch (type)
    {
    case 0: case 1: case 2: case 3: return type + 1;
    case 4: integer = true; return 1;
    case 8: case 9: case 10: integer = true; return type - 6;
    default: return 0;
    }
}
} // namespace

// The items of an attribute: the token ` name="` opens it, the next double quote closes it, and
// commas separate the items (an empty item too; an empty last item is dropped).
std::vector<std::string> ParsePresetAttribute(const std::string& line, const char* name)
{
    std::vector<std::string> items;
    const std::string token = std::string(" ") + name + "=\"";
    const size_t at = line.find(token);
    if (at == std::string::npos)
        return items;
    std::string current;
    for (size_t i = at + token.size(); i < line.size() && line[i] != '"'; ++i)
    {
        if (line[i] == ',')
        {
            items.push_back(current);
            current.clear();
        }
        else
            current += line[i];
    }
    if (!current.empty())
        items.push_back(current);
    return items;
}

void SetProceduralCacheServices(const ProceduralCacheServices& services) { s_CacheServices = services; }
const ProceduralCacheServices& GetProceduralCacheServices() { return s_CacheServices; }

std::string ProceduralMaterial::GetCacheFolder()
{
    std::string name;
    for (uint8_t byte : m_Hash.bytes)
        name += std::to_string(int(byte));
    return s_CacheServices.getFolder ? s_CacheServices.getFolder(name) : std::string();
}

bool ProceduralMaterial::ReadCacheFile(std::string& path, std::map<ProceduralTexture*, SubstanceOutputTexture>& outputs,
                                       const std::string& folder, ProceduralTexture& texture, int mode)
{
    path = folder + "/" + CacheFileName(texture);
    File file;
    if (!file.Open(path, kFileModeRead, kFileOpenSilent))
        return false;
    uint8_t header[kCacheHeaderBytes];
    bool ok = file.Read(header, kCacheHeaderBytes) == kCacheHeaderBytes;
    const uint32_t n = ok ? GetU32(header + kCacheRecordBytes) : 0;
    const int64_t length = GetFileLength(path);
    ok = ok && length == int64_t(n) + int64_t(kCacheHeaderBytes);
    if (ok && mode == 0)
    {
        SubstanceOutputTexture record;
        std::memset(&record, 0, sizeof record);
        record.width = GetU16(header + 4);
        record.height = GetU16(header + 6);
        record.format = header[8];
        record.channelOrder = header[9];
        record.mipCount = header[10];
        // The stored size must be what the record describes before anything is allocated.
        ok = CachedOutputBytes(record, texture.GetTextureFormat()) == int64_t(n);
        if (ok)
        {
            record.data = SubstanceSystem::OnMalloc(n, 16);
            ok = record.data && file.Read(record.data, n) == n;
            if (ok)
            {
                SubstanceOutputTexture& slot = outputs[&texture];
                SubstanceSystem::OnFree(slot.data);
                slot = record;
            }
            else
                SubstanceSystem::OnFree(record.data);
        }
    }
    file.Close();
    return ok;
}

bool ProceduralMaterial::WriteCacheFile(std::string& path, const std::string& folder, ProceduralTexture& texture,
                                        const SubstanceOutputTexture& output)
{
    path = folder + "/" + CacheFileName(texture);
    if (IsFileCreated(path) &&
        (texture.GetUploadState() == kProceduralUploadBaked || texture.GetUploadState() == kProceduralUploadGenerated))
        return true;
    const int64_t n = CachedOutputBytes(output, texture.GetTextureFormat());
    if (n < 0 || n > int64_t(UINT32_MAX) || !output.data)
        return false;
    if (s_CacheServices.reserveSpace && !s_CacheServices.reserveSpace(uint64_t(n) + kCacheHeaderBytes))
        return false;
    File file;
    if (!file.Open(path, kFileModeWrite))
        return false;
    uint8_t header[kCacheHeaderBytes] = {};
    // Bytes 0-3 held a data pointer in the original layout: written as zero.
    PutU16(header + 4, output.width);
    PutU16(header + 6, output.height);
    header[8] = output.format;
    header[9] = output.channelOrder;
    header[10] = output.mipCount;
    PutU32(header + kCacheRecordBytes, uint32_t(n));
    bool ok = file.Write(header, kCacheHeaderBytes) && file.Write(output.data, size_t(n));
    ok = file.Close() && ok;
    if (ok && s_CacheServices.setNoBackup)
        s_CacheServices.setNoBackup(path);
    return ok;
}

bool ProceduralMaterial::GetIsCachedDataAvailable()
{
    const std::string folder = GetCacheFolder();
    std::vector<std::string> names;
    if (folder.empty() || !s_CacheServices.readInfo || !s_CacheServices.readInfo(folder, &names) || names.empty())
        return false;
    std::map<ProceduralTexture*, SubstanceOutputTexture> unused;
    for (ProceduralTexture* texture : m_ResolvedTextures)
    {
        std::string path;
        if (texture && !ReadCacheFile(path, unused, folder, *texture, 1))
            return false;
    }
    return true;
}

bool ProceduralMaterial::LoadFromCache(std::set<uint32_t>& available)
{
    if (m_LoadingBehavior != kProceduralCache && m_LoadingBehavior != kProceduralDoNothingAndCache)
        return false;
    const std::string folder = GetCacheFolder();
    std::vector<std::string> names;
    if (folder.empty() || !s_CacheServices.readInfo || !s_CacheServices.readInfo(folder, &names) || names.empty())
        return false;
    std::map<ProceduralTexture*, SubstanceOutputTexture> loaded;
    bool everything = true;
    for (ProceduralTexture* texture : m_ResolvedTextures)
    {
        if (!texture)
            continue;
        std::string path;
        if (ReadCacheFile(path, loaded, folder, *texture, 0))
            available.insert(texture->GetPackageUID());
        else
        {
            DeleteFileOrDirectory(path);
            const std::string name = CacheFileName(*texture);
            names.erase(std::remove(names.begin(), names.end(), name), names.end());
            everything = false;
        }
    }
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetCurrentJobOutputs(loaded);
    else
        for (auto& entry : loaded)
            SubstanceSystem::OnFree(entry.second.data);
    if (names.empty())
    {
        DeleteFileOrDirectory(folder);
        return false;
    }
    if (s_CacheServices.writeInfo)
        s_CacheServices.writeInfo(folder, names);
    if (s_CacheServices.updateEntryTime)
        s_CacheServices.updateEntryTime(folder);
    if (!everything)
        return false;
    m_LoadingBehavior = m_LoadingBehavior == kProceduralCache ? kProceduralGenerate : kProceduralDoNothing;
    return true;
}

void ProceduralMaterial::SaveToCache(const std::map<ProceduralTexture*, SubstanceOutputTexture>& outputs,
                                     const std::set<uint32_t>& available)
{
    if (m_LoadingBehavior != kProceduralCache && m_LoadingBehavior != kProceduralDoNothingAndCache)
        return;
    m_LoadingBehavior = m_LoadingBehavior == kProceduralCache ? kProceduralGenerate : kProceduralDoNothing;
    const std::string folder = GetCacheFolder();
    if (folder.empty())
        return;
    std::vector<std::string> names;
    if (s_CacheServices.readInfo)
        s_CacheServices.readInfo(folder, &names);
    // The outputs by package identifier: the map is ordered by the textures' addresses, which
    // differ from run to run, and the list of files must not.
    std::vector<std::pair<ProceduralTexture*, const SubstanceOutputTexture*>> computed;
    for (const auto& entry : outputs)
        if (entry.first && !available.count(entry.first->GetPackageUID()))
            computed.emplace_back(entry.first, &entry.second);
    std::stable_sort(computed.begin(), computed.end(), [](const auto& a, const auto& b) {
        return a.first->GetPackageUID() < b.first->GetPackageUID();
    });
    for (const auto& entry : computed)
    {
        std::string path;
        const std::string name = CacheFileName(*entry.first);
        if (WriteCacheFile(path, folder, *entry.first, *entry.second))
        {
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        else
        {
            DeleteFileOrDirectory(path);
            names.erase(std::remove(names.begin(), names.end(), name), names.end());
        }
    }
    if (names.empty())
        DeleteFileOrDirectory(folder);
    else if (s_CacheServices.writeInfo)
        s_CacheServices.writeInfo(folder, names);
}

// ---- presets ----

std::string ProceduralMaterial::GetPreset()
{
    MutexLock lock(GetSubstanceInputMutex());
    std::string text = "<presets formatversion=\"1.0\" count=\"1\">\n";
    text += " <preset pkgurl=\"\" description=\"\" label=\"\">\n";
    for (const SubstanceInput& input : m_Link.inputs)
    {
        text += " <presetinput identifier=\"";
        text += EscapeXML(input.name);
        text += "\" uid=\"" + std::to_string(int32_t(input.internalIdentifier));
        text += "\" type=\"" + std::to_string(input.internalType);
        text += "\" value=\"";
        bool integer;
        const int count = PresetValueCount(input.internalType, integer);
        for (int c = 0; c < count; ++c)
        {
            if (c)
                text += ",";
            text += integer ? std::to_string(SubstanceTruncateToInt(input.value.scalar[c])) : FormatFloatC(input.value.scalar[c]);
        }
        text += "\"/>\n";
    }
    text += " </preset>\n";
    text += "</presets>\n";
    return text;
}

bool ProceduralMaterial::SetPreset(const std::string& text)
{
    const size_t firstEnd = text.find('\n');
    const std::string first = text.substr(0, firstEnd);
    if (first.find("formatversion=\"1.0\"") == std::string::npos)
        return false;
    size_t at = firstEnd == std::string::npos ? text.size() : firstEnd + 1;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.find("presetinput") != std::string::npos)
        {
            const std::vector<std::string> identifier = ParsePresetAttribute(line, "identifier");
            if (identifier.size() != 1)
                continue;
            const std::string name = UnescapeXML(identifier[0]);
            SubstanceInput* input;
            int internalType;
            {
                MutexLock lock(GetSubstanceInputMutex());
                input = FindInput(name);
                internalType = input ? input->internalType : -1;
            }
            if (!input || name == "$normalformat" || name == "$outputsize")
                continue;
            const std::vector<std::string> type = ParsePresetAttribute(line, "type");
            if (type.size() != 1 || ParseIntC(type[0]) != internalType || internalType == kSubstanceInternalTypeImage)
                continue;
            bool integer;
            const int count = PresetValueCount(internalType, integer);
            const std::vector<std::string> values = ParsePresetAttribute(line, "value");
            if (count == 0 || int(values.size()) != count)
                continue;
            SubstanceInputValue v;
            for (int c = 0; c < count; ++c)
                v.scalar[c] = float(ParseDoubleC(values[size_t(c)]));
            SetInputValue(name, v);
        }
        if (line.find("/preset") != std::string::npos && line.find("presetinput") == std::string::npos)
            break;
    }
    RebuildTextures();
    return true;
}

ProceduralTexture* ProceduralMaterial::GetGeneratedTexture(const std::string& name)
{
    for (const PPtr<ProceduralTexture>& reference : m_Textures)
    {
        if (reference.GetInstanceID() == 0)
            continue;
        Object* object = DereferencePPtr(reference.GetInstanceID());
        if (object && IsDerivedFrom(object->GetClassID(), ClassID::ProceduralTexture) && name == object->GetName())
            return static_cast<ProceduralTexture*>(object);
    }
    return nullptr;
}
