#include "Platform/ProceduralKit/ProcKitCompiler.h"

#include <cstdlib>
#include <algorithm>
#include <sstream>

namespace
{
const char* const kTypeNames[] = {"float", "float2", "float3", "float4", "int", "image",
                                  "string", "font", "int2", "int3", "int4"};
const char* const kGeneratorNames[] = {"uniform", "checker", "gradient", "noise", "image"};

template <size_t N>
int IndexOf(const char* const (&names)[N], const std::string& word)
{
    for (size_t i = 0; i < N; ++i)
        if (word == names[i])
            return int(i);
    return -1;
}

bool ParseFloat(const std::string& word, float& v)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    v = std::strtof(word.c_str(), &end);
    return end && *end == 0;
}

bool ParseU32(const std::string& word, uint32_t& v)
{
    if (word.empty() || word[0] == '-')
        return false;
    char* end = nullptr;
    unsigned long long value = std::strtoull(word.c_str(), &end, 0);
    if (!end || *end != 0 || value > 0xFFFFFFFFull)
        return false;
    v = uint32_t(value);
    return true;
}

bool ParseParam(const std::string& word, ProcKitParam& p)
{
    if (!word.empty() && word[0] == '@')
    {
        p.fromInput = 1;
        return ParseU32(word.substr(1), p.inputIdentifier);
    }
    std::stringstream parts(word);
    std::string part;
    int n = 0;
    while (std::getline(parts, part, ','))
        if (n >= 4 || !ParseFloat(part, p.constant[n++]))
            return false;
    return n > 0;
}

// The built-ins take identifiers past every input of the package (next), so that the prototypes of
// one package linked together never share an input identifier.
void AddBuiltInInputs(ProcKitPrototype& proto, uint32_t& next)
{
    struct BuiltIn { const char* name; uint32_t type; float d0, d1, maximum; };
    const BuiltIn builtIns[] = {{kProcKitOutputSizeName, kProcKitInt2, 8, 8, 12},
                                {kProcKitRandomSeedName, kProcKitInt1, 0, 0, 65535},
                                {kProcKitTimeName, kProcKitFloat1, 0, 0, 1e9f}};
    for (const BuiltIn& b : builtIns)
    {
        if (proto.FindInputByName(b.name))
            continue;
        ProcKitInputInfo in;
        in.identifier = next++;
        in.name = b.name;
        in.type = b.type;
        in.defaultValue[0] = b.d0;
        in.defaultValue[1] = b.d1;
        in.maximum = b.maximum;
        proto.inputs.push_back(in);
    }
}
} // namespace

bool ProcKitCompileDescription(const std::string& text, ProcKitPackage& package, std::string& error)
{
    package.prototypes.clear();
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const char* what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(lines, line))
    {
        ++lineNumber;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        if (w[0] == "prototype")
        {
            if (w.size() != 2)
                return fail("expected: prototype <name>");
            for (const ProcKitPrototype& other : package.prototypes)
                if (other.name == w[1])
                    return fail("duplicate prototype");
            package.prototypes.emplace_back();
            package.prototypes.back().name = w[1];
            continue;
        }
        if (package.prototypes.empty())
            return fail("statement before the first prototype");
        ProcKitPrototype& proto = package.prototypes.back();
        if (w[0] == "input")
        {
            ProcKitInputInfo in;
            int type = w.size() >= 4 ? IndexOf(kTypeNames, w[3]) : -1;
            if (w.size() < 4 || !ParseU32(w[1], in.identifier) || type < 0)
                return fail("expected: input <identifier> <name> <type> [d0 d1 d2 d3 [min max]]");
            if (w.size() != 4 && w.size() != 8 && w.size() != 10)
                return fail("an input has four default values, optionally followed by min and max");
            in.name = w[2];
            in.type = uint32_t(type);
            for (size_t i = 4; i < w.size(); ++i)
            {
                float v;
                if (!ParseFloat(w[i], v))
                    return fail("not a number");
                if (i < 8)
                    in.defaultValue[i - 4] = v;
                else if (i == 8)
                    in.minimum = v;
                else
                    in.maximum = v;
            }
            if (proto.FindInput(in.identifier) || proto.FindInputByName(in.name.c_str()))
                return fail("duplicate input");
            proto.inputs.push_back(in);
        }
        else if (w[0] == "output")
        {
            ProcKitOutputInfo out;
            int generator = w.size() >= 4 ? IndexOf(kGeneratorNames, w[3]) : -1;
            if (w.size() < 4 || !ParseU32(w[1], out.uid) || !ParseU32(w[2], out.usage) || generator < 0)
                return fail("expected: output <uid> <usage> <generator> [param ...]");
            if (w.size() > 4 + kProcKitParamCount)
                return fail("too many parameters");
            out.generator = uint32_t(generator);
            for (size_t i = 4; i < w.size(); ++i)
                if (!ParseParam(w[i], out.params[i - 4]))
                    return fail("bad parameter");
            for (const ProcKitOutputInfo& other : proto.outputs)
                if (other.uid == out.uid)
                    return fail("duplicate output");
            proto.outputs.push_back(out);
        }
        else
            return fail("unknown statement");
    }
    if (package.prototypes.empty())
        return fail("no prototype");
    if (ProcKitValidatePackageIdentifiers(package, &error) != 0)
        return false;
    uint32_t next = 1;
    for (const ProcKitPrototype& proto : package.prototypes)
        for (const ProcKitInputInfo& in : proto.inputs)
            next = std::max(next, in.identifier + 1);
    for (ProcKitPrototype& proto : package.prototypes)
    {
        AddBuiltInInputs(proto, next);
        if (ProcKitValidatePrototype(proto) != 0)
        {
            error = "prototype " + proto.name + ": a parameter names a missing input or an image output lacks its image input";
            return false;
        }
    }
    return true;
}

bool ProcKitCompileDescriptionToBytes(const std::string& text, std::vector<uint8_t>& bytes, std::string& error)
{
    ProcKitPackage package;
    if (!ProcKitCompileDescription(text, package, error))
        return false;
    bytes = ProcKitWritePackage(package);
    return true;
}
