#include "Runtime/Shaders/Tintscript/ShaderBuilder.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"

#include <cstring>
#include <map>

namespace Tintscript
{
namespace ShaderBuilderDetail
{
// The shader-name part of a UsePass reference is at most this long; a longer one names no shader.
const size_t kMaxUsePassShaderName = 255;

ShaderKeywordSet KeywordSetFromMask(const uint32_t mask[2])
{
    ShaderKeywordSet set;
    for (int i = 0; i < 64; ++i)
        if (mask[i >> 5] & (1u << (i & 31)))
            set.Enable(i);
    return set;
}

void CopyChannels(const ParserChannelBindings& from, ChannelAssigns& to)
{
    for (int t = 0; t < ParserChannelBindings::kTargetCount; ++t)
        if (from.source[t] != -1)
            to.Bind(from.source[t], t);
    to.RecalculateIsDirect();
}

void BuildDefaultProperties(const ParserShader& tree, PropertySheet& sheet)
{
    for (const ParserProperty& p : tree.m_Properties)
    {
        FastPropertyName name;
        name.Init(p.m_Name.c_str());
        const float* v = p.m_DefaultValue;
        switch (p.m_Type)
        {
        case kParserPropertyColor:
            sheet.AddColorPropertyName(name);
            sheet.SetVector4(name, v[0], v[1], v[2], v[3]);
            break;
        case kParserPropertyVector:
            sheet.SetVector4(name, v[0], v[1], v[2], v[3]);
            break;
        case kParserPropertyFloat:
        case kParserPropertyRange:
            sheet.SetFloat(name, v[0]);
            break;
        case kParserPropertyTexture:
        {
            TexEnvEntry& entry = sheet.GetOrCreateTexEnv(name);
            sheet.UpdateTexEnvCompanions(name, entry);
            TexEnv& env = *entry.texEnv;
            env.m_PropertyDimension = p.m_TexDefault.m_Dimension;
            env.m_TexGen = p.m_TexDefault.m_TexGen;
            if (!p.m_TexDefault.m_MatrixName.empty())
                env.m_MatrixName = FastPropertyName(p.m_TexDefault.m_MatrixName.c_str()).index;
            if (!p.m_TexDefault.m_TextureName.empty())
                env.m_DefaultName = FastPropertyName(p.m_TexDefault.m_TextureName.c_str()).index;
            break;
        }
        }
    }
}
} // namespace ShaderBuilderDetail

using namespace ShaderBuilderDetail;

RuntimeShader* CreateShaderFromText(const char* text, size_t length, ShaderReferenceList* list, bool searchListOnly,
                                    ParserShader*& outTree, ShaderErrors& errors, int rendererKind, Shader* owner)
{
    errors.Clear();
    ParserShader* tree = ParseShader(text, length, rendererKind, errors);
    outTree = tree;
    if (tree == nullptr || errors.HasErrors())
        return nullptr;
    RuntimeShader* shader;
    {
        ShaderBuildInProgress building(owner);
        shader = BuildRuntimeShader(*tree, list, searchListOnly, errors, owner);
    }
    if (shader->GetSubShaderCount() > 0)
    {
        shader->ChooseSubShaders();
        return shader;
    }
    if (!tree->m_FallbackOff)
        errors.AddShaderError("No subshaders can run on this graphics card", -1, true);
    delete shader;
    return nullptr;
}

RuntimeShader* BuildRuntimeShader(const ParserShader& tree, ShaderReferenceList* list, bool searchListOnly,
                                  ShaderErrors& errors, Shader* owner)
{
    RuntimeShader* shader = new RuntimeShader();
    shader->m_Name = tree.m_Name;
    if (!tree.m_FallbackName.empty() && tree.m_FallbackName == tree.m_Name)
        errors.AddShaderError(FormatString("can't fallback to the same shader name '%s'", tree.m_Name.c_str()), 0, true);
    else
        shader->m_FallbackName = tree.m_FallbackName;
    shader->m_CustomEditorName = tree.m_CustomEditorName;
    shader->m_Dependencies = tree.m_Dependencies;

    PropertySheet* sheet = new PropertySheet();
    BuildDefaultProperties(tree, *sheet);
    shader->m_DefaultProperties = sheet;

    for (const ParserSubShader* parsed : tree.m_SubShaders)
        if (SubShader* s = BuildSubShader(*parsed, list, searchListOnly, errors, owner))
            shader->m_SubShaders.push_back(s);

    shader->ResolveFallback(list, searchListOnly);
    shader->ResolveDependencies(list, searchListOnly);
    return shader;
}

SubShader* BuildSubShader(const ParserSubShader& parsed, ShaderReferenceList* list, bool searchListOnly,
                          ShaderErrors& errors, Shader* owner)
{
    SubShader* s = new SubShader();
    s->m_Passes.Reserve(parsed.m_Passes.size());
    std::vector<Pass*> used;
    for (const ParserBasePass* base : parsed.m_Passes)
    {
        switch (base->m_Type)
        {
        case ParserBasePass::kNormalPass:
            s->AddPass(BuildPass(static_cast<const ParserPass&>(*base), errors, s->m_PropertyNames, owner));
            break;
        case ParserBasePass::kGrabPass:
            s->AddPass(BuildGrabPass(static_cast<const ParserGrabPass&>(*base)));
            break;
        case ParserBasePass::kUsePass:
            used.clear();
            ResolveUsePass(static_cast<const ParserUsePass&>(*base).m_Name, list, searchListOnly, errors, used);
            if (used.empty())
            {
                delete s;
                return nullptr;
            }
            for (Pass* p : used)
                s->AddPass(p);
            break;
        default:
            break;
        }
    }
    s->m_Tags = parsed.m_Tags;
    s->m_LOD = parsed.m_LOD;
    return s;
}

void ResolveUsePass(const std::string& reference, ShaderReferenceList* list, bool searchListOnly, ShaderErrors& errors,
                    std::vector<Pass*>& out)
{
    const size_t slash = reference.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        errors.AddShaderError("UsePass: unable to separate shader/passname part in '" + reference + "'", -1, false);
        return;
    }
    if (slash > kMaxUsePassShaderName)
        return;
    const std::string shaderName = reference.substr(0, slash);
    const std::string passName = reference.substr(slash + 1);
    Shader* shader = ResolveShaderByName(shaderName, list, searchListOnly);
    const ShaderLookupHooks* hooks = GetShaderLookupHooks();
    RuntimeShader* other = shader && hooks && hooks->getRuntimeShader ? hooks->getRuntimeShader(shader) : nullptr;
    if (other == nullptr || other->GetSubShaderCount() == 0)
        return;
    other->GetSubShader(0).CollectPassesNamed(passName, out);
}

Pass* BuildPass(const ParserPass& parsed, ShaderErrors& errors, DynamicArray<FastPropertyName>& subShaderNames,
                Shader* owner)
{
    Pass* pass = new Pass(Pass::kNormalPass);
    pass->m_State.CopyFrom(parsed.m_State, subShaderNames, pass->m_PropertySet);
    CopyChannels(parsed.m_State.m_Channels, pass->m_Channels);
    pass->m_Tags = parsed.m_Tags;
    pass->m_Name = parsed.m_Name;
    for (int kind = 0; kind < ParserPass::kProgramSlots; ++kind)
    {
        const ParserProgram* list = parsed.m_Programs[kind];
        if (list == nullptr)
            continue;
        Program* program = BuildProgram(*list, kind, parsed.m_State.m_GpuProgramID, errors, pass->m_PropertySet);
        pass->m_ProgramChannels |= pass->m_State.SetProgram(kind, program, owner);
        ThreadSharedObjectRelease(program);
    }
    const size_t stageCount = parsed.m_TextureStages.size();
    if (stageCount)
    {
        pass->m_TextureStages =
            static_cast<PassTextureStage*>(VOREL_MALLOC(kMemShader, stageCount * sizeof(PassTextureStage)));
        pass->m_TextureStageCount = (int32_t)stageCount;
        for (size_t i = 0; i < stageCount; ++i)
        {
            const ParserTextureStage& from = parsed.m_TextureStages[i];
            PassTextureStage& to = pass->m_TextureStages[i];
            const ParserTextureStage defaults;
            to.m_TextureName.index = defaults.m_TextureName;
            to.m_MatrixName.index = defaults.m_MatrixName;
            to.m_ColorCombiner = defaults.m_ColorCombiner;
            to.m_AlphaCombiner = defaults.m_AlphaCombiner;
            to.m_ConstantColor = defaults.m_ConstantColor;
            to.m_HasConstantColor = false;

            to.m_TextureName.index = from.m_TextureName;
            RegisterPassProperty(from.m_TextureName, 80, &subShaderNames, pass->m_PropertySet);
            to.m_MatrixName.index = from.m_MatrixName;
            RegisterPassProperty(from.m_MatrixName, 64, &subShaderNames, pass->m_PropertySet);
            to.m_ColorCombiner = from.m_ColorCombiner;
            to.m_AlphaCombiner = from.m_AlphaCombiner;
            if (from.m_HasConstantColor)
            {
                const ParserColorValue& c = from.m_ConstantColor;
                ParserColorValue copy;
                if (c.property != -1)
                {
                    copy.r = copy.g = copy.b = copy.a = MakeParserFloatValue(0.0f, -1);
                    copy.property = c.property;
                    RegisterPassProperty(c.property, 16, &subShaderNames, pass->m_PropertySet);
                }
                else
                {
                    const ParserFloatValue* parts[4] = {&c.r, &c.g, &c.b, &c.a};
                    ParserFloatValue* outParts[4] = {&copy.r, &copy.g, &copy.b, &copy.a};
                    for (int k = 0; k < 4; ++k)
                    {
                        *outParts[k] = parts[k]->property == -1 ? MakeParserFloatValue(parts[k]->value, -1)
                                                                : MakeParserFloatValue(0.0f, parts[k]->property);
                        RegisterPassProperty(parts[k]->property, 4, &subShaderNames, pass->m_PropertySet);
                    }
                    copy.property = -1;
                }
                to.m_ConstantColor = copy;
                to.m_HasConstantColor = true;
            }
        }
    }
    return pass;
}

Pass* BuildGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = new Pass(Pass::kGrabPass);
    pass->m_Name = parsed.m_Name;
    pass->m_Tags = parsed.m_Tags;
    if (!parsed.m_TextureName.empty())
        pass->m_GrabTextureName.Init(parsed.m_TextureName.c_str());
    return pass;
}

Program* BuildProgram(const ParserProgram& subPrograms, int kind, int programID, ShaderErrors& errors,
                      GpuProgramPropertySet& passSet)
{
    static const int kShadowsNative = ShaderKeywordMap::Create("SHADOWS_NATIVE");
    struct Group
    {
        uint64_t keywords;
        std::vector<SubProgram*> usable, unusable;
    };
    std::map<uint64_t, size_t> groupOf;
    std::vector<Group> groups;
    const int renderer = GetGfxDevice().GetRenderer();
    const bool skipNative = renderer != kGfxRendererNull && !GetGraphicsCaps().hasNativeShadowMap;
    for (const ParserSubProgram* parsed : subPrograms)
    {
        const ShaderKeywordSet set = KeywordSetFromMask(parsed->m_KeywordMask);
        const uint64_t bits = KeywordSetBits(set);
        std::map<uint64_t, size_t>::iterator it = groupOf.find(bits);
        if (it == groupOf.end())
        {
            it = groupOf.insert(std::make_pair(bits, groups.size())).first;
            groups.push_back(Group());
            groups.back().keywords = bits;
        }
        if (skipNative && set.IsEnabled(kShadowsNative))
            continue;
        if (DetectGpuProgramType(parsed->m_Source) != 1)
            continue;
        SubProgram* sub = BuildSubProgram(*parsed, errors, passSet);
        Group& g = groups[it->second];
        if (sub->GetGpuProgram() && sub->GetGpuProgram()->IsSupported())
            g.usable.push_back(sub);
        else
            g.unusable.push_back(sub);
    }
    size_t recorded = 0;
    for (const Group& g : groups)
        recorded += g.usable.empty() ? g.unusable.size() : g.usable.size();
    Program* program = new Program((int)recorded, kind);
    program->SetProgramID(programID);
    GfxDevice& device = GetGfxDevice();
    for (Group& g : groups)
    {
        std::vector<SubProgram*>& taken = g.usable.empty() ? g.unusable : g.usable;
        std::vector<SubProgram*>& dropped = g.usable.empty() ? g.usable : g.unusable;
        for (SubProgram* sub : dropped)
            device.DestroySubProgram(sub);
        ShaderKeywordSet set;
        for (int i = 0; i < 64; ++i)
            if (g.keywords & (1ull << i))
                set.Enable(i);
        for (SubProgram* sub : taken)
            program->AddSubProgram(sub, set);
    }
    return program;
}

SubProgram* BuildSubProgram(const ParserSubProgram& parsed, ShaderErrors& errors, GpuProgramPropertySet& passSet)
{
    SubProgram* sub = new SubProgram(parsed.m_Source, errors, &passSet);
    ChannelAssigns& channels = sub->GetChannels();
    if (channels.GetTargetMap() == 0)
        CopyChannels(parsed.m_Channels, channels);
    if (channels.GetTargetMap() == 0)
    {
        channels.Bind(kShaderChannelVertex, 1);
        channels.RecalculateIsDirect();
    }
    GpuProgramParameters& params = *sub->GetParameters(0);
    AddSubProgramParameters(params, parsed.m_MatrixParams, parsed.m_VectorParams, -1, passSet);
    GfxDevice& device = GetGfxDevice();
    for (size_t i = 0; i < parsed.m_ConstantBuffers.size(); ++i)
    {
        const ParserConstantBuffer& cb = parsed.m_ConstantBuffers[i];
        const FastPropertyName name(cb.m_Name.c_str());
        const int size = cb.m_Size <= 0 ? 0 : (int)(((uint32_t)cb.m_Size + 15u) & ~15u);
        int bind = -1;
        for (const ParserConstantBufferBinding& b : parsed.m_ConstantBufferBindings)
            if (b.m_Name == cb.m_Name)
                bind = b.m_Index;
        device.SetConstantBufferInfo(name.index, size);
        const int index = params.AddConstantBuffer(cb.m_Name.c_str(), size, bind);
        AddSubProgramParameters(params, cb.m_MatrixParams, cb.m_VectorParams, index, passSet);
    }
    params.Finish();
    for (const ParserTextureParam& t : parsed.m_TextureParams)
        params.AddTextureParam(t.m_Index, t.m_SamplerIndex, t.m_Name.c_str(), t.m_Dimension, &passSet);
    if (sub->GetGpuProgram() && (int)params.GetTextureParams().size() > GetGraphicsCaps().maxTexImageUnits)
        sub->GetGpuProgram()->SetNotSupported(true);
    for (const ParserBufferParam& b : parsed.m_BufferParams)
        params.AddBufferParam(b.m_Index, b.m_Name.c_str(), &passSet);
    return sub;
}

void AddSubProgramParameters(GpuProgramParameters& params, const std::vector<ParserMatrixParam>& matrices,
                             const std::vector<ParserVectorParam>& vectors, int constantBuffer,
                             GpuProgramPropertySet& passSet)
{
    for (const ParserVectorParam& v : vectors)
        params.AddVectorParam(v.m_Index, v.m_Type, v.m_Dimension, v.m_Name.c_str(), constantBuffer, &passSet);
    for (const ParserMatrixParam& m : matrices)
        params.AddMatrixParam(m.m_Index, m.m_Name.c_str(), m.m_RowCount, 4, constantBuffer, &passSet);
}
} // namespace Tintscript
