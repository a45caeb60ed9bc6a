#pragma once

// The parse tree of Tintscript shader text and the entry that builds it. Tintscript::ParseShader
// runs the generated scanner and grammar over the text and returns an owned tree, or null after a
// syntax error or a full parser stack; every message goes to the caller's ShaderErrors. The tree
// is what the runtime-shader build reads; deleting a ParserShader deletes everything below it.
// Main thread only: the parser context, the state stack and the tag registry are process-wide.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ShaderErrors;

// A render-state value given as a number or enumerated word (property -1), or as a [property]
// reference (value 0, property = the interned FastPropertyName index). A plain aggregate, so the
// grammar keeps it in a parser stack cell.
struct ParserFloatValue
{
    float value;
    int32_t property;
};

inline ParserFloatValue MakeParserFloatValue(float value, int32_t property = -1)
{
    ParserFloatValue v;
    v.value = value;
    v.property = property;
    return v;
}

struct ParserColorValue
{
    ParserFloatValue r, g, b, a;
    int32_t property; // whole-colour reference, -1 none

    ParserColorValue();
    ParserColorValue(float r, float g, float b, float a);
};

struct ParserStencilFace
{
    ParserFloatValue passOp, failOp, zFailOp, compare;
};

// Vertex-channel bindings: for each target 0-28 (CHANNEL numbering) the bound source channel
// (0 VERTEX, 1 NORMAL, 2 COLOR, 3 TEXCOORD, 4 TEXCOORD1, 5 TANGENT; -1 unbound).
struct ParserChannelBindings
{
    enum { kTargetCount = 29 };
    int32_t source[kTargetCount];
    uint32_t targetMask;
    uint32_t sourceMask;

    ParserChannelBindings() { Clear(); }
    void Clear();
    // With validate set, a pair ValidateChannelBinding refuses is reported and left out.
    void Bind(int source, int target, bool validate, ShaderErrors& errors);
    void Merge(const ParserChannelBindings& other);
};

// False (with "Invalid channel binding (s to t)" at line 0) for a pair the device cannot bind.
bool ValidateChannelBinding(int source, int target, ShaderErrors& errors);

// Tag ID -> tag value ID, both from GetShaderTagID.
typedef std::map<int32_t, int32_t> ParserTagMap;

// The render-state values a pass keeps (the scope state from m_ZTest through m_Channels).
struct ParserRenderState
{
    ParserFloatValue m_ZTest, m_ZWrite, m_AlphaTestFunc, m_AlphaTestRef, m_Shininess, m_Cull;
    ParserFloatValue m_OffsetFactor, m_OffsetUnits;
    bool m_Lighting;
    ParserFloatValue m_AlphaToMask;
    ParserFloatValue m_SrcBlend, m_DstBlend, m_SrcBlendAlpha, m_DstBlendAlpha;
    ParserFloatValue m_BlendOp, m_BlendOpAlpha;
    ParserFloatValue m_ColorMask;
    ParserColorValue m_Color, m_Diffuse, m_Ambient, m_Specular, m_Emission;
    bool m_SeparateSpecular;
    ParserStencilFace m_Stencil, m_StencilFront, m_StencilBack;
    ParserFloatValue m_StencilReadMask, m_StencilWriteMask, m_StencilRef;
    ParserFloatValue m_FogStart, m_FogEnd, m_FogDensity;
    ParserColorValue m_FogColor;
    int32_t m_FogMode;
    int32_t m_GpuProgramID;
    int32_t m_ColorMaterial;
    ParserChannelBindings m_Channels;

    // Every value (0, -1), booleans false, integers 0, channels unbound.
    ParserRenderState();
};

// The render state of one scope (default state, Category, SubShader, Pass, and the Material, Fog
// and Stencil blocks); a nested scope starts as a deep copy of the enclosing one.
struct ParserShaderState : ParserRenderState
{
    std::string m_Name;
    ParserTagMap m_Tags;
    int32_t m_LOD = 0;

    // The defaults of the bottom state of every parse (the fog values name the built-in fog
    // properties, interned here).
    void SetDefaults();
};

struct ParserTexEnvDefault
{
    std::string m_MatrixName;
    std::string m_TextureName;
    int32_t m_Dimension = 5;
    int32_t m_TexGen = 0;
};

// One fixed-function texture stage. Combiner word: bits 0-7 second source, 8-15 operation,
// 16-23 first source, 24-31 scale.
struct ParserTextureStage
{
    int32_t m_TextureName = -1;
    int32_t m_MatrixName = -1;
    uint32_t m_ColorCombiner = 0x01010000u;
    uint32_t m_AlphaCombiner = 0x01050004u;
    ParserColorValue m_ConstantColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_HasConstantColor = false;
};

struct ParserVectorParam
{
    std::string m_Name;
    int32_t m_Type;  // 0 float, 1 int, 2 bool
    int32_t m_Index;
    int32_t m_Dimension;
};

struct ParserMatrixParam
{
    std::string m_Name;
    int32_t m_Index;
    int32_t m_RowCount;
};

struct ParserTextureParam
{
    std::string m_Name;
    int32_t m_Index;
    int32_t m_SamplerIndex;
    int32_t m_Dimension;
};

struct ParserBufferParam
{
    std::string m_Name;
    int32_t m_Index;
};

struct ParserConstantBuffer
{
    std::string m_Name;
    std::vector<ParserMatrixParam> m_MatrixParams;
    std::vector<ParserVectorParam> m_VectorParams;
    int32_t m_Size;
};

struct ParserConstantBufferBinding
{
    std::string m_Name;
    int32_t m_Index;
};

// One retained "SubProgram" block: the program text and what it declares.
struct ParserSubProgram
{
    std::string m_Source;
    ParserChannelBindings m_Channels;
    uint32_t m_KeywordMask[2] = {0, 0};
    std::vector<ParserVectorParam> m_VectorParams;
    std::vector<ParserMatrixParam> m_MatrixParams;
    std::vector<ParserTextureParam> m_TextureParams;
    std::vector<ParserBufferParam> m_BufferParams;
    std::vector<ParserConstantBuffer> m_ConstantBuffers;
    std::vector<ParserConstantBufferBinding> m_ConstantBufferBindings;

    ParserSubProgram();

    // Replaces the keyword mask with the bits of the named keywords (a full map selects nothing).
    void SetKeywords(const std::vector<std::string>& names);
    // Vector and matrix parameters declared after a constant buffer go into the last one.
    void AddConstantBuffer(const std::string& name, int size);
    void AddConstantBufferBinding(const std::string& name, int index);
    void AddVectorParam(int type, int index, int dimension, const std::string& name);
    void AddMatrixParam(int index, const std::string& name, int rows);
    void AddTextureParam(int index, const std::string& name, int dimension, int sampler);
};

typedef std::vector<ParserSubProgram*> ParserProgram;
// Deletes every sub-program of the list and the list; null is ignored.
void DeleteParserProgram(ParserProgram* program);

enum ParserPropertyType
{
    kParserPropertyColor = 0,
    kParserPropertyVector = 1,
    kParserPropertyFloat = 2,
    kParserPropertyRange = 3,
    kParserPropertyTexture = 4
};

namespace Tintscript
{
struct ParserProperty
{
    enum { kHideInInspector = 1, kPerRendererData = 2 };

    std::string m_Name;
    std::string m_Description;
    std::vector<std::string> m_Attributes; // in text order, without the two that became flags
    ParserPropertyType m_Type;
    uint32_t m_Flags;
    float m_DefaultValue[4];
    ParserTexEnvDefault m_TexDefault;

    ParserProperty(const std::string& name, const std::string& description, ParserPropertyType type,
                   const std::vector<std::string>& attributes);
};

typedef std::vector<ParserProperty> ParserPropertyList;

class ParserBasePass
{
public:
    enum { kNormalPass = 0, kUsePass = 1, kGrabPass = 2 };
    explicit ParserBasePass(int type) : m_Type(type) {}
    virtual ~ParserBasePass() {}
    ParserBasePass(const ParserBasePass&) = delete;
    ParserBasePass& operator=(const ParserBasePass&) = delete;

    int32_t m_Type;
};

class ParserPass : public ParserBasePass
{
public:
    enum { kProgramSlots = 6 };
    ParserPass();
    ~ParserPass() override;

    std::string m_Name;
    ParserRenderState m_State;
    ParserTagMap m_Tags;
    int32_t m_LOD = 0;
    std::vector<ParserTextureStage> m_TextureStages;
    // Indexed by program kind: 1 "vp", 2 "fp", 3 "gp", 4 "hp", 5 "dp"; slot 0 stays empty.
    ParserProgram* m_Programs[kProgramSlots];
};

class ParserUsePass : public ParserBasePass
{
public:
    ParserUsePass() : ParserBasePass(kUsePass) {}
    std::string m_Name; // "<shader name>/<pass name>", as written
};

class ParserGrabPass : public ParserBasePass
{
public:
    ParserGrabPass() : ParserBasePass(kGrabPass) {}
    std::string m_Name;        // upper-cased
    std::string m_TextureName; // empty: the default grab texture
    ParserTagMap m_Tags;
};

class ParserSubShader
{
public:
    ParserSubShader() = default;
    ~ParserSubShader();
    ParserSubShader(const ParserSubShader&) = delete;
    ParserSubShader& operator=(const ParserSubShader&) = delete;

    std::vector<ParserBasePass*> m_Passes;
    ParserTagMap m_Tags;
    int32_t m_LOD = 0;
};

class ParserShader
{
public:
    ParserShader() = default;
    ~ParserShader();
    ParserShader(const ParserShader&) = delete;
    ParserShader& operator=(const ParserShader&) = delete;

    // The property builders, applied to a property list (the grammar's temporary list).
    static void AddColorProperty(ParserPropertyList& list, const std::string& name, const std::string& description,
                                 const std::vector<std::string>& attributes, const float value[4]);
    static void AddVectorProperty(ParserPropertyList& list, const std::string& name, const std::string& description,
                                  const std::vector<std::string>& attributes, const float value[4]);
    static void AddFloatProperty(ParserPropertyList& list, const std::string& name, const std::string& description,
                                 const std::vector<std::string>& attributes, float value);
    static void AddRangeProperty(ParserPropertyList& list, const std::string& name, const std::string& description,
                                 const std::vector<std::string>& attributes, float value, float minimum, float maximum);
    static void AddTextureProperty(ParserPropertyList& list, const std::string& name, const std::string& description,
                                   const std::vector<std::string>& attributes, const ParserTexEnvDefault& texDefault);

    ParserPropertyList m_Properties;
    std::vector<ParserSubShader*> m_SubShaders;
    std::string m_Name;
    std::string m_CustomEditorName;
    std::string m_FallbackName;
    std::vector<std::pair<std::string, std::string> > m_Dependencies; // (dependency name, shader name)
    bool m_FallbackOff = false;
};

// Parses shader text (an optional UTF-8 byte-order mark is skipped). apiType is the device's
// renderer kind; sub-programs written for another graphics interface are dropped. Returns the
// owned tree, or null when the text is not a complete shader; messages go to errors either way.
ParserShader* ParseShader(const char* text, size_t length, int apiType, ShaderErrors& errors);

// Entries of the parser's state stack; 0 between parses.
size_t GetParserStateStackDepth();
// Token-string bytes the last parse left in its temporary allocator (the allocator frees them with
// itself; anything but 0 means an action or a destructor forgot a string).
size_t GetLastParseUnreleasedTokenBytes();

// Graphics start-up (and the Shader constructor): the global property sheet, the six default
// texture environments and the global maximum LOD. Later calls return at once.
void InitShaderRuntime();
// Releases what InitShaderRuntime made and the name tables; a later InitShaderRuntime starts over.
void CleanupShaderRuntime();
} // namespace Tintscript

// Tag names and values share one registry, case-insensitive; IDs count up from 0 in order of
// first registration.
int32_t GetShaderTagID(const std::string& name);
// The ID of a registered text, or -1 without registering it (the runtime's tag comparisons: a text
// no shader used matches no tag).
int32_t FindShaderTagID(const std::string& name);
// The text first registered for the ID; "<unknown tag>" for an ID never handed out.
std::string GetShaderTagName(int32_t id);

// True when name is a sub-program for another graphics interface than apiType (0 "opengl",
// 8 "gles ", 10 "glesdesktop "; every other API type keeps every sub-program).
bool IsSubProgramForOtherAPI(int apiType, const char* name);

// Frees the property-name tables, empties the tag registry and clears the keyword map.
void CleanupShaderNameTables();
// Adds CleanupShaderNameTables to the runtime clean-up callbacks (once; the start-up half does
// nothing). Called by the graphics start-up before the runtime starts.
void RegisterShaderNameTableCleanup();
