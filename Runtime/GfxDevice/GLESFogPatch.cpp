#include "Runtime/GfxDevice/GLESFogPatch.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstring>

bool FindGLExtension(const char* list, const char* name)
{
    if (name == nullptr || list == nullptr || name[0] == '\0' || strchr(name, ' ') != nullptr)
        return false;
    const size_t length = strlen(name);
    const char* start = list;
    for (;;)
    {
        const char* where = strstr(start, name);
        if (where == nullptr)
            return false;
        const char* end = where + length;
        if ((where == list || where[-1] == ' ') && (*end == ' ' || *end == '\0'))
            return true;
        start = end;
    }
}

int GetGLSLVersion(const std::string& source)
{
    size_t i = source.find_first_not_of(" \t\r\n");
    if (i == std::string::npos || source[i] != '#')
        return 0;
    ++i;
    while (i < source.size() && (source[i] == ' ' || source[i] == '\t'))
        ++i;
    if (source.compare(i, 7, "version") != 0)
        return 0;
    i += 7;
    const size_t digits = source.find_first_not_of(" \t", i);
    if (digits == i || digits == std::string::npos || source[digits] < '0' || source[digits] > '9')
        return 0;
    int version = 0;
    for (size_t k = digits; k < source.size() && source[k] >= '0' && source[k] <= '9' && version < 100000; ++k)
        version = version * 10 + (source[k] - '0');
    return version;
}

size_t FindGLSLDeclarationPoint(const std::string& source)
{
    size_t pos = 0;
    for (;;)
    {
        pos = source.find_first_not_of(" \t\r\n", pos);
        if (pos == std::string::npos)
            return source.size();
        if (source[pos] != '#')
            return pos;
        pos = source.find_first_of("\r\n", pos);
        if (pos == std::string::npos)
            return source.size();
    }
}

bool FindStatementEnd(const std::string& source, size_t& pos)
{
    pos = source.find(';', pos);
    if (pos == std::string::npos)
        return false;
    ++pos;
    while (pos < source.size() && (source[pos] == '\r' || source[pos] == '\n'))
        ++pos;
    return pos < source.size();
}

void ReplaceAll(std::string& text, const std::string& needle, const std::string& replacement, size_t start)
{
    if (needle.empty())
        return;
    size_t pos = start;
    while ((pos = text.find(needle, pos)) != std::string::npos)
    {
        text.replace(pos, needle.size(), replacement);
        pos += replacement.size();
    }
}

bool CanAddFogVaryings(const std::string& vertexSource)
{
    int count = 2;
    for (size_t pos = vertexSource.find("varying "); pos != std::string::npos;
         pos = vertexSource.find("varying ", pos + 8))
        ++count;
    return GetGraphicsCaps().maxVaryings >= count;
}

bool IsArrayUniformName(const char* name, int length, int arraySize, bool& endsInZeroIndex)
{
    endsInZeroIndex = length >= 4 && strncmp(name + length - 3, "[0]", 3) == 0;
    return arraySize > 1 || endsInZeroIndex;
}

namespace FogPatchDetail
{
bool IsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Position of the identifier main followed by '(' outside comments, or npos.
size_t FindMainFunction(const std::string& s)
{
    const size_t n = s.size();
    size_t i = 0;
    while (i < n)
    {
        if (s[i] == '/' && i + 1 < n && s[i + 1] == '/')
        {
            i = s.find('\n', i);
            if (i == std::string::npos)
                return std::string::npos;
            continue;
        }
        if (s[i] == '/' && i + 1 < n && s[i + 1] == '*')
        {
            i = s.find("*/", i + 2);
            if (i == std::string::npos)
                return std::string::npos;
            i += 2;
            continue;
        }
        if (IsIdentifierChar(s[i]))
        {
            const size_t start = i;
            while (i < n && IsIdentifierChar(s[i]))
                ++i;
            if (i - start == 4 && s.compare(start, 4, "main") == 0)
            {
                size_t k = i;
                while (k < n && (s[k] == ' ' || s[k] == '\t' || s[k] == '\r' || s[k] == '\n'))
                    ++k;
                if (k < n && s[k] == '(')
                    return start;
            }
            continue;
        }
        ++i;
    }
    return std::string::npos;
}

const char* const kPerPixelFog[3] = {
    "  _vorel_FogVar = clamp (_vorel_FogParams.z * gl_Position.z + _vorel_FogParams.w, 0.0, 1.0);\n",
    "  float _patchFog = _vorel_FogParams.y * gl_Position.z;\n  _vorel_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n",
    ("  float _patchFog = _vorel_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n"
     "  _vorel_FogVar = clamp (exp2(-_patchFog), 0.0, 1.0);\n")};

const char* const kPerVertexFog[3] = {
    "  _vorel_FogVar = vec4(clamp (_vorel_FogParams.z * gl_Position.z + _vorel_FogParams.w, 0.0, 1.0)); "
    "_vorel_FogVar.a = 1.0;\n  _vorel_FogColorPreMul = _vorel_FogColor * (vec4(1.0)-_vorel_FogVar);\n",
    "  float _patchFog = _vorel_FogParams.y * gl_Position.z;\n  _vorel_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, "
    "1.0)); _vorel_FogVar.a = 1.0;\n  _vorel_FogColorPreMul = _vorel_FogColor * (vec4(1.0)-_vorel_FogVar);\n",
    "  float _patchFog = _vorel_FogParams.x * gl_Position.z;\n  _patchFog = _patchFog * _patchFog;\n"
    "  _vorel_FogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _vorel_FogVar.a = 1.0;\n"
    "  _vorel_FogColorPreMul = _vorel_FogColor * (vec4(1.0)-_vorel_FogVar);\n"};
} // namespace FogPatchDetail

using namespace FogPatchDetail;

bool PatchShaderFog(std::string& vs, std::string& fs, int fogMode, bool fogColorPerVertex)
{
    const size_t vsDecl = FindGLSLDeclarationPoint(vs);
    const size_t fsDecl = FindGLSLDeclarationPoint(fs);
    const bool es3 = GetGLSLVersion(fogColorPerVertex ? vs : fs) >= 150;

    if (!fogColorPerVertex)
    {
        vs.insert(vsDecl, es3 ? "uniform highp vec4 _vorel_FogParams;\nout lowp float _vorel_FogVar;\n"
                              : "uniform highp vec4 _vorel_FogParams;\nvarying lowp float _vorel_FogVar;\n");
        fs.insert(fsDecl, es3 ? "uniform lowp vec4 _vorel_FogColor;\nin lowp float _vorel_FogVar;\n"
                              : "uniform lowp vec4 _vorel_FogColor;\nvarying lowp float _vorel_FogVar;\n");
    }
    else
    {
        vs.insert(vsDecl, es3 ? "uniform highp vec4 _vorel_FogParams;\nuniform lowp vec4 _vorel_FogColor;\n"
                                "out lowp vec4 _vorel_FogColorPreMul;\nout lowp vec4 _vorel_FogVar;\n"
                              : "uniform highp vec4 _vorel_FogParams;\nuniform lowp vec4 _vorel_FogColor;\n"
                                "varying lowp vec4 _vorel_FogColorPreMul;\nvarying lowp vec4 _vorel_FogVar;\n");
        fs.insert(fsDecl, es3 ? "in lowp vec4 _vorel_FogColorPreMul;\nin lowp vec4 _vorel_FogVar;\n"
                              : "varying lowp vec4 _vorel_FogColorPreMul;\nvarying lowp vec4 _vorel_FogVar;\n");
    }

    size_t pos = vs.find("gl_Position");
    if (pos == std::string::npos || !FindStatementEnd(vs, pos))
        return false;
    if (fogMode >= kFogModeLinear && fogMode <= kFogModeExp2)
        vs.insert(pos, (fogColorPerVertex ? kPerVertexFog : kPerPixelFog)[fogMode - 1]);

    static const char* const kOutputs[4] = {"gl_FragData[0]", "gl_FragColor", "_glesFragData[0]", "_glesFragColor"};
    const char* output = nullptr;
    for (const char* candidate : kOutputs)
        if (fs.find(candidate) != std::string::npos)
        {
            output = candidate;
            break;
        }
    if (output == nullptr)
        return false;

    const size_t mainPos = FindMainFunction(fs);
    if (mainPos == std::string::npos)
        return false;
    const size_t brace = fs.find('{', mainPos);
    if (brace == std::string::npos)
        return false;
    const char* const kTempDecl = "\nlowp vec4 _patchFragColor;\n";
    fs.insert(brace + 1, kTempDecl);
    ReplaceAll(fs, output, "_patchFragColor", brace + 1 + strlen(kTempDecl));

    const size_t last = fs.rfind('}');
    if (last == std::string::npos || last <= brace)
        return false;
    std::string tail;
    if (!fogColorPerVertex)
        tail = std::string("\n  _patchFragColor.rgb = mix (_vorel_FogColor.rgb, _patchFragColor.rgb, _vorel_FogVar); ") +
               output + " = _patchFragColor;\n";
    else
        tail = std::string("\n  ") + output + " = _patchFragColor * _vorel_FogVar + _vorel_FogColorPreMul;\n";
    fs.insert(last, tail);
    return true;
}
