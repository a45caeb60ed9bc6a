#include "Platform/ProceduralKit/ProcKitPackage.h"

#include <algorithm>
#include <cstring>
#include <set>

const char* const kProcKitOutputSizeName = "$outputsize";
const char* const kProcKitRandomSeedName = "$randomseed";
const char* const kProcKitTimeName = "$time";

namespace
{
const uint32_t kPackageMagic = 0x474B5056; // "VPKG"
const uint32_t kPackageVersion = 1;
const size_t kInputMinBytes = 4 + 4 + 4 + 16 + 8;
const size_t kParamBytes = 4 + 4 + 16;
const size_t kOutputMinBytes = 12 + kParamBytes * kProcKitParamCount;
const size_t kPrototypeMinBytes = 4 + 4 + 4;
} // namespace

const ProcKitInputInfo* ProcKitPrototype::FindInput(uint32_t identifier) const
{
    for (const ProcKitInputInfo& input : inputs)
        if (input.identifier == identifier)
            return &input;
    return nullptr;
}

const ProcKitInputInfo* ProcKitPrototype::FindInputByName(const char* inputName) const
{
    for (const ProcKitInputInfo& input : inputs)
        if (input.name == inputName)
            return &input;
    return nullptr;
}

bool ProcKitReader::U32(uint32_t& v)
{
    if (m_Size - m_Offset < 4)
        return false;
    const uint8_t* p = m_Bytes + m_Offset;
    v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    m_Offset += 4;
    return true;
}

bool ProcKitReader::F32(float& v)
{
    uint32_t bits;
    if (!U32(bits))
        return false;
    std::memcpy(&v, &bits, 4);
    return true;
}

bool ProcKitReader::String(std::string& s)
{
    uint32_t length;
    if (!U32(length) || length > m_Size - m_Offset)
        return false;
    s.assign(reinterpret_cast<const char*>(m_Bytes + m_Offset), length);
    m_Offset += length;
    return true;
}

bool ProcKitReader::Count(uint32_t& n, size_t minRecordBytes)
{
    return U32(n) && (minRecordBytes == 0 || n <= (m_Size - m_Offset) / minRecordBytes);
}

void ProcKitWriter::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(v >> (8 * i)));
}

void ProcKitWriter::F32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void ProcKitWriter::String(const std::string& s)
{
    U32(uint32_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
}

std::vector<uint8_t> ProcKitWritePackage(const ProcKitPackage& package)
{
    ProcKitWriter w;
    w.U32(kPackageMagic);
    w.U32(kPackageVersion);
    w.U32(uint32_t(package.prototypes.size()));
    for (const ProcKitPrototype& proto : package.prototypes)
    {
        w.String(proto.name);
        w.U32(uint32_t(proto.inputs.size()));
        for (const ProcKitInputInfo& in : proto.inputs)
        {
            w.U32(in.identifier);
            w.String(in.name);
            w.U32(in.type);
            for (float f : in.defaultValue)
                w.F32(f);
            w.F32(in.minimum);
            w.F32(in.maximum);
        }
        w.U32(uint32_t(proto.outputs.size()));
        for (const ProcKitOutputInfo& out : proto.outputs)
        {
            w.U32(out.uid);
            w.U32(out.usage);
            w.U32(out.generator);
            for (const ProcKitParam& p : out.params)
            {
                w.U32(p.fromInput);
                w.U32(p.inputIdentifier);
                for (float f : p.constant)
                    w.F32(f);
            }
        }
    }
    return w.bytes;
}

int ProcKitValidatePackageIdentifiers(const ProcKitPackage& package, std::string* error)
{
    // (kind, identifier, prototype index) of every input and output, sorted: a clash is two
    // neighbours of one kind and identifier from different prototypes. A prototype's own
    // duplicates are ProcKitValidatePrototype's to refuse.
    struct Use
    {
        uint32_t kind, identifier, prototype;
        bool operator<(const Use& o) const
        {
            return kind != o.kind ? kind < o.kind : identifier != o.identifier ? identifier < o.identifier : prototype < o.prototype;
        }
    };
    std::vector<Use> uses;
    for (uint32_t p = 0; p < package.prototypes.size(); ++p)
    {
        for (const ProcKitInputInfo& in : package.prototypes[p].inputs)
            uses.push_back(Use{0, in.identifier, p});
        for (const ProcKitOutputInfo& out : package.prototypes[p].outputs)
            uses.push_back(Use{1, out.uid, p});
    }
    std::sort(uses.begin(), uses.end());
    for (size_t i = 1; i < uses.size(); ++i)
    {
        const Use& a = uses[i - 1];
        const Use& b = uses[i];
        if (a.kind != b.kind || a.identifier != b.identifier || a.prototype == b.prototype)
            continue;
        if (error)
            *error = std::string(a.kind == 0 ? "input identifier " : "output UID ") + std::to_string(a.identifier) +
                     " is used by prototypes " + package.prototypes[a.prototype].name + " and " +
                     package.prototypes[b.prototype].name + " (the identifiers of a package are shared by its prototypes)";
        return 1;
    }
    return 0;
}

int ProcKitValidatePrototype(const ProcKitPrototype& proto)
{
    std::set<uint32_t> ids;
    for (const ProcKitInputInfo& in : proto.inputs)
        if (in.type > kProcKitInt4 || !ids.insert(in.identifier).second)
            return 1;
    const ProcKitInputInfo* size = proto.FindInputByName(kProcKitOutputSizeName);
    if (!size || !proto.FindInputByName(kProcKitRandomSeedName) || !proto.FindInputByName(kProcKitTimeName))
        return 1;
    std::set<uint32_t> uids;
    for (const ProcKitOutputInfo& out : proto.outputs)
    {
        if (out.generator >= kProcKitGeneratorCount || !uids.insert(out.uid).second)
            return 1;
        for (const ProcKitParam& p : out.params)
        {
            if (p.fromInput > 1)
                return 1;
            if (p.fromInput && !proto.FindInput(p.inputIdentifier))
                return 1;
        }
        if (out.generator == kProcKitImagePass)
        {
            const ProcKitInputInfo* image = out.params[0].fromInput ? proto.FindInput(out.params[0].inputIdentifier) : nullptr;
            if (!image || image->type != kProcKitImage)
                return 1;
        }
    }
    return 0;
}

int ProcKitReadPackage(const uint8_t* bytes, size_t size, ProcKitPackage& out)
{
    out.prototypes.clear();
    if (!bytes)
        return 1;
    ProcKitReader r(bytes, size);
    uint32_t magic, version, protoCount;
    if (!r.U32(magic) || magic != kPackageMagic || !r.U32(version) || version != kPackageVersion)
        return 1;
    if (!r.Count(protoCount, kPrototypeMinBytes) || protoCount == 0)
        return 1;
    out.prototypes.resize(protoCount);
    for (ProcKitPrototype& proto : out.prototypes)
    {
        uint32_t inputCount, outputCount;
        if (!r.String(proto.name) || proto.name.empty() || !r.Count(inputCount, kInputMinBytes))
            return 1;
        proto.inputs.resize(inputCount);
        for (ProcKitInputInfo& in : proto.inputs)
        {
            if (!r.U32(in.identifier) || !r.String(in.name) || !r.U32(in.type))
                return 1;
            for (float& f : in.defaultValue)
                if (!r.F32(f))
                    return 1;
            if (!r.F32(in.minimum) || !r.F32(in.maximum))
                return 1;
        }
        if (!r.Count(outputCount, kOutputMinBytes))
            return 1;
        proto.outputs.resize(outputCount);
        for (ProcKitOutputInfo& o : proto.outputs)
        {
            if (!r.U32(o.uid) || !r.U32(o.usage) || !r.U32(o.generator))
                return 1;
            for (ProcKitParam& p : o.params)
            {
                if (!r.U32(p.fromInput) || !r.U32(p.inputIdentifier))
                    return 1;
                for (float& f : p.constant)
                    if (!r.F32(f))
                        return 1;
            }
        }
        if (ProcKitValidatePrototype(proto) != 0)
            return 1;
    }
    if (ProcKitValidatePackageIdentifiers(out, nullptr) != 0)
        return 1;
    return r.AtEnd() ? 0 : 1;
}
