// Tintscript grammar and its actions; the LALR(1) parser is generated from this file at build time.
// The actions build the parse tree of ParserShader.h and keep the state stack that gives nested
// scopes their inherited render state. Every owned semantic value has a destructor, so a parse
// that stops early frees whatever was on the parser stack.

%define api.pure full
%define api.prefix {tintscript_}
%define api.token.prefix {TOK_}
%define parse.error simple
%expect 0

%parse-param {TintscriptParserContext& context}
%lex-param {TintscriptParserContext& context}

%code requires {
#include "Runtime/Shaders/Tintscript/ParserShader.h"
struct TintscriptParserContext;
namespace TintscriptGrammarDetail
{
typedef std::vector<std::string> StringList;
typedef std::vector<ParserTextureStage> StageList;
typedef std::vector<Tintscript::ParserBasePass*> PassList;
struct VectorLiteral
{
    float v[4];
};
}
}

%union {
    int integer;
    float number;
    char* text;
    ParserFloatValue value;
    ParserColorValue* color;
    TintscriptGrammarDetail::VectorLiteral* vector;
    ParserTexEnvDefault* texDefault;
    Tintscript::ParserPropertyList* properties;
    TintscriptGrammarDetail::StringList* strings;
    ParserTagMap* tags;
    ParserChannelBindings* bindings;
    TintscriptGrammarDetail::StageList* stages;
    ParserTextureStage* stage;
    ParserProgram* program;
    ParserSubProgram* subProgram;
    TintscriptGrammarDetail::PassList* passes;
    Tintscript::ParserBasePass* pass;
    Tintscript::ParserSubShader* subShader;
    Tintscript::ParserGrabPass* grabPass;
}

%code {
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/Tintscript/TintscriptScanner.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <new>

// The parser's stack grows through the engine allocator; 200 entries at first, at most 10,000.
#define YYMALLOC(size) VOREL_MALLOC_NULL(kMemShader, (size))
#define YYFREE(block) VOREL_FREE(kMemShader, (block))
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

// Everything one parse works on. Process-wide (one parse at a time, main thread).
struct TintscriptParserContext
{
    Tintscript::ParserShader* shader = nullptr;
    ShaderErrors* errors = nullptr;
    Tintscript::Scanner* scanner = nullptr;
    int apiType = 0;
    bool skipSubProgram = false;
    std::deque<ParserShaderState*> states;
    ParserProgram* programs[Tintscript::ParserPass::kProgramSlots] = {};
    size_t unreleasedTokenBytes = 0;

    ParserShaderState& Top() { return *states.back(); }
    void Push() { states.push_back(new ParserShaderState(*states.back())); }
    void Pop()
    {
        delete states.back();
        states.pop_back();
    }
    // The scope below the top (the one a Material, Fog or Stencil block writes back into).
    ParserShaderState& Enclosing() { return *states[states.size() - 2]; }
    // Copies a token string and releases it from the temporary allocator.
    std::string Take(char* text)
    {
        std::string s(text);
        scanner->FreeText(text);
        return s;
    }
    void FreeText(char* text) { scanner->FreeText(text); }
    int Line() const { return scanner->GetLine(); }
    void ClearPrograms()
    {
        for (ParserProgram*& program : programs)
        {
            DeleteParserProgram(program);
            program = nullptr;
        }
    }
};

static int tintscript_parser_lex(TINTSCRIPT_STYPE* value, TintscriptParserContext& context);
static void tintscript_error(TintscriptParserContext& context, const char* message);
// The parser reads tokens through the scanner object, which never lets a scanner failure escape.
#undef yylex
#define yylex tintscript_parser_lex

namespace TintscriptGrammarDetail
{
std::string ToUpperCopyASCII(const std::string& text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Numbers used as integers are truncated toward zero and saturate at the int range.
int ToInt(float number)
{
    if (std::isnan(number))
        return 0;
    if (number >= 2147483647.0f)
        return INT_MAX;
    if (number <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(number);
}

int32_t InternPropertyName(TintscriptParserContext& context, char* text)
{
    FastPropertyName name;
    name.Init(text);
    context.FreeText(text);
    return name.index;
}

ParserFloatValue PropertyValue(TintscriptParserContext& context, char* text)
{
    return MakeParserFloatValue(0.0f, InternPropertyName(context, text));
}

// Sub-program items whose numbers are out of range are refused: the device would index with them
// or allocate by them.
bool CheckProgramItem(TintscriptParserContext& context, bool valid)
{
    if (!valid)
        context.errors->AddShaderError("Shader program had errors", context.Line(), false);
    return valid;
}

bool ValidIndex(int index)
{
    return index >= 0 && index <= 65535;
}

bool ValidDimension(int dimension)
{
    return dimension >= 1 && dimension <= 4;
}

void AddVector(TintscriptParserContext& context, ParserSubProgram* sub, int type, float index, char* name, float dimension)
{
    const std::string text = context.Take(name);
    const int i = ToInt(index);
    const int d = ToInt(dimension);
    if (sub && CheckProgramItem(context, ValidIndex(i) && ValidDimension(d)))
        sub->AddVectorParam(type, i, d, text);
}

void AddMatrix(TintscriptParserContext& context, ParserSubProgram* sub, float index, char* name, float rows)
{
    const std::string text = context.Take(name);
    const int i = ToInt(index);
    const int r = ToInt(rows);
    if (sub && CheckProgramItem(context, ValidIndex(i) && ValidDimension(r)))
        sub->AddMatrixParam(i, text, r);
}

void AddTexture(TintscriptParserContext& context, ParserSubProgram* sub, int index, char* name, int dimension, int sampler)
{
    const std::string text = context.Take(name);
    if (sub && CheckProgramItem(context, ValidIndex(index) && ValidIndex(sampler)))
        sub->AddTextureParam(index, text, dimension, sampler);
}

void AddProgram(TintscriptParserContext& context, char* kindText, ParserProgram* program)
{
    static const char* const kKinds[] = {nullptr, "vp", "fp", "gp", "hp", "dp"};
    int kind = 0;
    for (int k = 1; k < Tintscript::ParserPass::kProgramSlots; ++k)
        if (std::strcmp(kindText, kKinds[k]) == 0)
            kind = k;
    const std::string name = context.Take(kindText);
    if (kind == 0)
    {
        context.errors->AddShaderError("Shader program had errors", context.Line(), false);
        DeleteParserProgram(program);
        return;
    }
    if (context.programs[kind])
    {
        context.errors->AddShaderError("Shader program of type '" + name + "' already exists", context.Line(), false);
        DeleteParserProgram(context.programs[kind]);
    }
    context.programs[kind] = program;
}

void MergeTags(ParserTagMap& into, const ParserTagMap& tags)
{
    // insert keeps the value of a tag already present.
    for (const auto& tag : tags)
        into.insert(tag);
}

uint32_t Combiner(int scale, int a, int operation, int b)
{
    return (static_cast<uint32_t>(scale) << 24) | (static_cast<uint32_t>(a) << 16) | (static_cast<uint32_t>(operation) << 8) |
           static_cast<uint32_t>(b);
}

Tintscript::ParserPass* MakePass(TintscriptParserContext& context, StageList* stages)
{
    ParserShaderState& state = context.Top();
    Tintscript::ParserPass* pass = new Tintscript::ParserPass();
    pass->m_Name = state.m_Name;
    pass->m_State = state;
    pass->m_Tags = state.m_Tags;
    pass->m_LOD = state.m_LOD;
    pass->m_TextureStages = *stages;
    delete stages;
    for (int k = 0; k < Tintscript::ParserPass::kProgramSlots; ++k)
    {
        pass->m_Programs[k] = context.programs[k];
        context.programs[k] = nullptr;
    }
    return pass;
}
} // namespace TintscriptGrammarDetail

using namespace TintscriptGrammarDetail;
}

%token SHADER PROPERTIES SUBSHADER CATEGORY PASS USEPASS GRABPASS TAGS
%token NAME LOD FALLBACK DEPENDENCY CUSTOMEDITOR PROGRAM SUBPROGRAM
%token GPUPROGRAMID RANGE COLOR BIND BINDCHANNELS ON OFF ZWRITE ZTEST
%token ALPHATEST CULL BLEND BLENDOP COLORMASK ALPHATOMASK OFFSET LIGHTING
%token SEPARATESPECULAR COLORMATERIAL MATERIAL AMBIENT DIFFUSE SPECULAR
%token EMISSION SHININESS FOG STENCIL
%token <integer> CULL_MODE BLEND_FACTOR BLEND_OPERATION
%token SETTEXTURE
%token <integer> TEXTURE_DIMENSION
%token FLOAT VECTOR MATRIX KEYWORDS CONSTBUFFER
%token BINDCB SETBUFFER VECTORINT SCALARINT VECTORBOOL SCALARBOOL
%token CONSTANTCOLOR COMBINE
%token <integer> COMBINER_SOURCE
%token ONE LERP DOT3 DOT3RGBA DOUBLE
%token QUAD LIGHTMAPMODE TEXGEN
%token <integer> TEXGEN_MODE CHANNEL COMPARE_FUNC
%token <integer> COLOR_MASK_VALUE COLOR_MATERIAL_MODE
%token MODE DENSITY
%token <integer> FOG_MODE
%token REF READMASK
%token WRITEMASK COMP COMPFRONT COMPBACK STENCIL_PASS STENCIL_FAIL
%token STENCIL_ZFAIL PASSFRONT FAILFRONT ZFAILFRONT PASSBACK FAILBACK
%token ZFAILBACK
%token <integer> STENCIL_OP
%token <text> BRACKETED
%token <number> NUMBER
%token <text> IDENTIFIER STRING

%type <properties> properties propertyList
%type <strings> attributes keywordList
%type <texDefault> textureOptions
%type <vector> vectorLiteral
%type <subShader> subShader
%type <passes> subShaderBody
%type <pass> pass
%type <grabPass> grabPassItems
%type <bindings> bindList
%type <tags> tagList
%type <stages> textureStages
%type <stage> textureStage stageCommands
%type <integer> combiner combinerSource combinerOperator combinerScale onOff
%type <program> subPrograms
%type <subProgram> subProgramItems
%type <value> floatValue blendFactorValue blendOpValue colorMaskValue compareValue stencilOpValue cullValue switchValue
%type <color> colorValue

%destructor { context.FreeText($$); } <text>
%destructor { delete $$; } <color> <vector> <texDefault> <properties> <strings> <tags> <bindings> <stages> <stage>
%destructor { delete $$; } <subShader> <grabPass> <pass> <subProgram>
%destructor { DeleteParserProgram($$); } <program>
%destructor { for (Tintscript::ParserBasePass* p : *$$) delete p; delete $$; } <passes>

%%

shader
    : SHADER STRING
        {
            g_CurrentShaderName = $2;
            context.shader->m_Name = $2;
        }
      '{' properties
        {
            if ($5)
            {
                context.shader->m_Properties.swap(*$5);
                delete $5;
                $5 = nullptr; // consumed: the destructor of an aborted parse must not see it again
            }
        }
      shaderItems '}'
        { context.FreeText($2); }
    ;

properties
    : %empty                                { $$ = nullptr; }
    | PROPERTIES '{' propertyList '}'       { $$ = $3; }
    ;

shaderItems
    : %empty
    | shaderItems category
    | shaderItems subShader                 { context.shader->m_SubShaders.push_back($2); }
    | shaderItems fallbackItem
    | shaderItems customEditor
    ;

category
    : CATEGORY '{' { context.Push(); } stateCommands shaderItems '}'   { context.Pop(); }
    ;

subShader
    : SUBSHADER '{' { context.Push(); } subShaderBody '}'
        {
            $$ = new Tintscript::ParserSubShader();
            $$->m_Tags = context.Top().m_Tags;
            $$->m_LOD = context.Top().m_LOD;
            $$->m_Passes.swap(*$4);
            delete $4;
            context.Pop();
        }
    ;

subShaderBody
    : stateCommands pass                    { $$ = new PassList(1, $2); }
    | subShaderBody stateCommands pass      { $$ = $1; $$->push_back($3); }
    ;

pass
    : PASS '{' { context.Push(); context.ClearPrograms(); } stateCommands textureStages '}'
        {
            $$ = MakePass(context, $5);
            context.Pop();
        }
    | GRABPASS '{' grabPassItems '}'        { $$ = $3; }
    | USEPASS STRING
        {
            Tintscript::ParserUsePass* use = new Tintscript::ParserUsePass();
            use->m_Name = context.Take($2);
            $$ = use;
        }
    ;

grabPassItems
    : %empty                                { $$ = new Tintscript::ParserGrabPass(); }
    | grabPassItems TAGS '{' tagList '}'    { $$ = $1; MergeTags($$->m_Tags, *$4); delete $4; }
    | grabPassItems NAME STRING             { $$ = $1; $$->m_Name = ToUpperCopyASCII(context.Take($3)); }
    | grabPassItems STRING                  { $$ = $1; $$->m_TextureName = context.Take($2); }
    ;

fallbackItem
    : FALLBACK STRING                       { context.shader->m_FallbackName = context.Take($2); }
    | FALLBACK STRING ',' NUMBER            { context.shader->m_FallbackName = context.Take($2); }
    | FALLBACK OFF                          { context.shader->m_FallbackOff = true; }
    | DEPENDENCY STRING '=' STRING
        {
            std::string dependency = context.Take($2);
            context.shader->m_Dependencies.emplace_back(dependency, context.Take($4));
        }
    ;

customEditor
    : CUSTOMEDITOR STRING                   { context.shader->m_CustomEditorName = context.Take($2); }
    ;

propertyList
    : %empty                                { $$ = new Tintscript::ParserPropertyList(); }
    | propertyList attributes IDENTIFIER '(' STRING ',' COLOR ')' '=' vectorLiteral
        {
            $$ = $1;
            std::string name = context.Take($3);
            Tintscript::ParserShader::AddColorProperty(*$$, name, context.Take($5), *$2, $10->v);
            delete $2;
            delete $10;
        }
    | propertyList attributes IDENTIFIER '(' STRING ',' FLOAT ')' '=' vectorLiteral
        {
            $$ = $1;
            std::string name = context.Take($3);
            Tintscript::ParserShader::AddVectorProperty(*$$, name, context.Take($5), *$2, $10->v);
            delete $2;
            delete $10;
        }
    | propertyList attributes IDENTIFIER '(' STRING ',' VECTOR ')' '=' vectorLiteral
        {
            $$ = $1;
            std::string name = context.Take($3);
            Tintscript::ParserShader::AddVectorProperty(*$$, name, context.Take($5), *$2, $10->v);
            delete $2;
            delete $10;
        }
    | propertyList attributes IDENTIFIER '(' STRING ',' FLOAT ')' '=' NUMBER
        {
            $$ = $1;
            std::string name = context.Take($3);
            Tintscript::ParserShader::AddFloatProperty(*$$, name, context.Take($5), *$2, $10);
            delete $2;
        }
    | propertyList attributes IDENTIFIER '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        {
            $$ = $1;
            std::string name = context.Take($3);
            Tintscript::ParserShader::AddRangeProperty(*$$, name, context.Take($5), *$2, $15, $9, $11);
            delete $2;
        }
    | propertyList attributes IDENTIFIER '(' STRING ',' TEXTURE_DIMENSION ')' '=' STRING
        {
            $$ = $1;
            ParserTexEnvDefault texDefault;
            texDefault.m_TextureName = context.Take($10);
            texDefault.m_Dimension = $7;
            std::string name = context.Take($3);
            Tintscript::ParserShader::AddTextureProperty(*$$, name, context.Take($5), *$2, texDefault);
            delete $2;
        }
    | propertyList attributes IDENTIFIER '(' STRING ',' TEXTURE_DIMENSION ')' '=' STRING '{' textureOptions '}'
        {
            $$ = $1;
            $12->m_TextureName = context.Take($10);
            $12->m_Dimension = $7;
            std::string name = context.Take($3);
            Tintscript::ParserShader::AddTextureProperty(*$$, name, context.Take($5), *$2, *$12);
            delete $2;
            delete $12;
        }
    ;

attributes
    : %empty                                { $$ = new StringList(); }
    | attributes BRACKETED                  { $$ = $1; $$->push_back(context.Take($2)); }
    ;

textureOptions
    : %empty                                { $$ = new ParserTexEnvDefault(); }
    | textureOptions TEXTURE_DIMENSION      { $$ = $1; $$->m_Dimension = $2; }
    | textureOptions TEXGEN TEXGEN_MODE     { $$ = $1; $$->m_TexGen = $3; }
    | textureOptions MATRIX BRACKETED       { $$ = $1; $$->m_MatrixName = context.Take($3); }
    | textureOptions LIGHTMAPMODE           { $$ = $1; }
    ;

vectorLiteral
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')'   { $$ = new VectorLiteral{{$2, $4, $6, $8}}; }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')'              { $$ = new VectorLiteral{{$2, $4, $6, 1.0f}}; }
    ;

stateCommands
    : %empty
    | stateCommands stateCommand
    ;

stateCommand
    : LOD NUMBER                            { context.Top().m_LOD = ToInt($2); }
    | NAME STRING                           { context.Top().m_Name = ToUpperCopyASCII(context.Take($2)); }
    | TAGS '{' tagList '}'                  { MergeTags(context.Top().m_Tags, *$3); delete $3; }
    | BINDCHANNELS '{' bindList '}'         { context.Top().m_Channels.Merge(*$3); delete $3; }
    | MATERIAL '{' { context.Push(); } materialCommands '}'
        {
            const ParserShaderState& block = context.Top();
            ParserShaderState& scope = context.Enclosing();
            scope.m_Diffuse = block.m_Diffuse;
            scope.m_Ambient = block.m_Ambient;
            scope.m_Specular = block.m_Specular;
            scope.m_Emission = block.m_Emission;
            scope.m_Shininess = block.m_Shininess;
            context.Pop();
        }
    | FOG '{' { context.Push(); } fogCommands '}'
        {
            const ParserShaderState& block = context.Top();
            ParserShaderState& scope = context.Enclosing();
            scope.m_FogStart = block.m_FogStart;
            scope.m_FogEnd = block.m_FogEnd;
            scope.m_FogDensity = block.m_FogDensity;
            scope.m_FogColor = block.m_FogColor;
            scope.m_FogMode = block.m_FogMode;
            context.Pop();
        }
    | STENCIL '{' { context.Push(); } stencilCommands '}'
        {
            const ParserShaderState& block = context.Top();
            ParserShaderState& scope = context.Enclosing();
            scope.m_StencilRef = block.m_StencilRef;
            scope.m_StencilReadMask = block.m_StencilReadMask;
            scope.m_StencilWriteMask = block.m_StencilWriteMask;
            scope.m_Stencil = block.m_Stencil;
            scope.m_StencilFront = block.m_StencilFront;
            scope.m_StencilBack = block.m_StencilBack;
            context.Pop();
        }
    | COLOR colorValue                      { context.Top().m_Color = *$2; delete $2; }
    | LIGHTING onOff                        { context.Top().m_Lighting = $2 != 0; }
    | SEPARATESPECULAR onOff                { context.Top().m_SeparateSpecular = $2 != 0; }
    | ALPHATOMASK switchValue               { context.Top().m_AlphaToMask = $2; }
    | ZWRITE switchValue                    { context.Top().m_ZWrite = $2; }
    | ZTEST compareValue                    { context.Top().m_ZTest = $2; }
    | ZTEST ON                              { context.Top().m_ZTest = MakeParserFloatValue(4); }
    | ZTEST OFF                             { context.Top().m_ZTest = MakeParserFloatValue(0); }
    | ALPHATEST compareValue floatValue
        {
            context.Top().m_AlphaTestFunc = $2;
            context.Top().m_AlphaTestRef = $3;
        }
    | ALPHATEST ON floatValue
        {
            context.Top().m_AlphaTestFunc = MakeParserFloatValue(4);
            context.Top().m_AlphaTestRef = $3;
        }
    | ALPHATEST OFF                         { context.Top().m_AlphaTestFunc = MakeParserFloatValue(0); }
    | COLORMASK colorMaskValue              { context.Top().m_ColorMask = $2; }
    | CULL cullValue                        { context.Top().m_Cull = $2; }
    | CULL OFF                              { context.Top().m_Cull = MakeParserFloatValue(0); }
    | BLEND blendFactorValue blendFactorValue ',' blendFactorValue blendFactorValue
        {
            ParserShaderState& s = context.Top();
            s.m_SrcBlend = $2;
            s.m_DstBlend = $3;
            s.m_SrcBlendAlpha = $5;
            s.m_DstBlendAlpha = $6;
        }
    | BLEND blendFactorValue blendFactorValue
        {
            ParserShaderState& s = context.Top();
            s.m_SrcBlend = s.m_SrcBlendAlpha = $2;
            s.m_DstBlend = s.m_DstBlendAlpha = $3;
        }
    | BLEND OFF
        {
            ParserShaderState& s = context.Top();
            s.m_SrcBlend = s.m_SrcBlendAlpha = MakeParserFloatValue(1);
            s.m_DstBlend = s.m_DstBlendAlpha = MakeParserFloatValue(0);
        }
    | BLENDOP blendOpValue ',' blendOpValue
        {
            context.Top().m_BlendOp = $2;
            context.Top().m_BlendOpAlpha = $4;
        }
    | BLENDOP blendOpValue                  { context.Top().m_BlendOp = context.Top().m_BlendOpAlpha = $2; }
    | OFFSET floatValue ',' floatValue
        {
            context.Top().m_OffsetFactor = $2;
            context.Top().m_OffsetUnits = $4;
        }
    | COLORMATERIAL COLOR_MATERIAL_MODE     { context.Top().m_ColorMaterial = $2; }
    | GPUPROGRAMID NUMBER                   { context.Top().m_GpuProgramID = ToInt($2); }
    | PROGRAM STRING '{' subPrograms '}'    { AddProgram(context, $2, $4); }
    ;

fogCommands
    : %empty
    | fogCommands COLOR colorValue          { context.Top().m_FogColor = *$3; delete $3; }
    | fogCommands MODE FOG_MODE             { context.Top().m_FogMode = $3; }
    | fogCommands DENSITY floatValue        { context.Top().m_FogDensity = $3; }
    | fogCommands RANGE floatValue ',' floatValue
        {
            context.Top().m_FogStart = $3;
            context.Top().m_FogEnd = $5;
        }
    ;

materialCommands
    : %empty
    | materialCommands AMBIENT colorValue   { context.Top().m_Ambient = *$3; delete $3; }
    | materialCommands DIFFUSE colorValue   { context.Top().m_Diffuse = *$3; delete $3; }
    | materialCommands SPECULAR colorValue  { context.Top().m_Specular = *$3; delete $3; }
    | materialCommands EMISSION colorValue  { context.Top().m_Emission = *$3; delete $3; }
    | materialCommands SHININESS floatValue { context.Top().m_Shininess = $3; }
    ;

stencilCommands
    : %empty
    | stencilCommands REF floatValue                { context.Top().m_StencilRef = $3; }
    | stencilCommands READMASK floatValue           { context.Top().m_StencilReadMask = $3; }
    | stencilCommands WRITEMASK floatValue          { context.Top().m_StencilWriteMask = $3; }
    | stencilCommands COMP compareValue             { context.Top().m_Stencil.compare = $3; }
    | stencilCommands COMPFRONT compareValue        { context.Top().m_StencilFront.compare = $3; }
    | stencilCommands COMPBACK compareValue         { context.Top().m_StencilBack.compare = $3; }
    | stencilCommands STENCIL_PASS stencilOpValue   { context.Top().m_Stencil.passOp = $3; }
    | stencilCommands STENCIL_FAIL stencilOpValue   { context.Top().m_Stencil.failOp = $3; }
    | stencilCommands STENCIL_ZFAIL stencilOpValue  { context.Top().m_Stencil.zFailOp = $3; }
    | stencilCommands PASSFRONT stencilOpValue      { context.Top().m_StencilFront.passOp = $3; }
    | stencilCommands FAILFRONT stencilOpValue      { context.Top().m_StencilFront.failOp = $3; }
    | stencilCommands ZFAILFRONT stencilOpValue     { context.Top().m_StencilFront.zFailOp = $3; }
    | stencilCommands PASSBACK stencilOpValue       { context.Top().m_StencilBack.passOp = $3; }
    | stencilCommands FAILBACK stencilOpValue       { context.Top().m_StencilBack.failOp = $3; }
    | stencilCommands ZFAILBACK stencilOpValue      { context.Top().m_StencilBack.zFailOp = $3; }
    ;

bindList
    : BIND STRING ',' CHANNEL
        {
            $$ = new ParserChannelBindings();
            $$->Bind(GetShaderChannelFromName(context.Take($2)), $4, true, *context.errors);
        }
    | bindList BIND STRING ',' CHANNEL
        {
            $$ = $1;
            $$->Bind(GetShaderChannelFromName(context.Take($3)), $5, true, *context.errors);
        }
    ;

tagList
    : %empty                                { $$ = new ParserTagMap(); }
    | tagList IDENTIFIER '=' IDENTIFIER
        {
            $$ = $1;
            const int32_t key = GetShaderTagID(context.Take($2));
            (*$$)[key] = GetShaderTagID(context.Take($4));
        }
    | tagList STRING '=' STRING
        {
            $$ = $1;
            const int32_t key = GetShaderTagID(context.Take($2));
            (*$$)[key] = GetShaderTagID(context.Take($4));
        }
    ;

textureStages
    : %empty                                { $$ = new StageList(); }
    | textureStages textureStage            { $$ = $1; $$->push_back(*$2); delete $2; }
    ;

textureStage
    : SETTEXTURE BRACKETED
        {
            $$ = new ParserTextureStage();
            $$->m_TextureName = InternPropertyName(context, $2);
        }
    | SETTEXTURE BRACKETED '{' stageCommands '}'
        {
            $$ = $4;
            $$->m_TextureName = InternPropertyName(context, $2);
        }
    ;

stageCommands
    : %empty                                { $$ = new ParserTextureStage(); }
    | stageCommands CONSTANTCOLOR colorValue
        {
            $$ = $1;
            $$->m_ConstantColor = *$3;
            $$->m_HasConstantColor = true;
            delete $3;
        }
    | stageCommands COMBINE combiner        { $$ = $1; $$->m_ColorCombiner = $$->m_AlphaCombiner = $3; }
    | stageCommands COMBINE combiner ',' combiner
        {
            $$ = $1;
            $$->m_ColorCombiner = $3;
            $$->m_AlphaCombiner = static_cast<uint32_t>($5) | 0x40004u;
        }
    | stageCommands MATRIX BRACKETED        { $$ = $1; $$->m_MatrixName = InternPropertyName(context, $3); }
    ;

combiner
    : combinerSource combinerOperator combinerSource combinerScale  { $$ = Combiner($4, $1, $2, $3); }
    | combinerSource combinerScale                                  { $$ = Combiner($2, $1, 0, 0); }
    | combinerSource '*' combinerSource combinerScale               { $$ = Combiner($4, $1, 1, $3); }
    | combinerSource '*' combinerSource '+' combinerSource combinerScale      { $$ = Combiner($6, $1, 0xA0 + $3, $5); }
    | combinerSource '*' combinerSource '+' '-' combinerSource combinerScale  { $$ = Combiner($7, $1, 0xC0 + $3, $6); }
    | combinerSource '*' combinerSource '-' combinerSource combinerScale      { $$ = Combiner($6, $1, 0xE0 + $3, $5); }
    ;

combinerSource
    : ONE '-' COMBINER_SOURCE               { $$ = $3 + 8; }
    | COMBINER_SOURCE                       { $$ = $1; }
    ;

combinerOperator
    : '+'                                   { $$ = 2; }
    | '+' '-'                               { $$ = 3; }
    | '-'                                   { $$ = 4; }
    | DOT3                                  { $$ = 6; }
    | DOT3RGBA                              { $$ = 7; }
    | LERP '(' COMBINER_SOURCE ')'          { $$ = 0x80 + $3; }
    ;

combinerScale
    : %empty                                { $$ = 1; }
    | DOUBLE                                { $$ = 2; }
    | QUAD                                  { $$ = 4; }
    ;

subPrograms
    : %empty                                { $$ = new ParserProgram(); }
    | subPrograms SUBPROGRAM STRING '{' { context.skipSubProgram = IsSubProgramForOtherAPI(context.apiType, $3); } subProgramItems '}'
        {
            $$ = $1;
            if ($6)
                $$->push_back($6);
            context.skipSubProgram = false;
            context.FreeText($3);
        }
    | subPrograms SUBPROGRAM '{' subProgramItems '}'
        {
            $$ = $1;
            if ($4)
                $$->push_back($4);
            context.skipSubProgram = false;
        }
    ;

subProgramItems
    : %empty                                { $$ = context.skipSubProgram ? nullptr : new ParserSubProgram(); }
    | subProgramItems STRING
        {
            $$ = $1;
            std::string text = context.Take($2);
            if ($$)
                $$->m_Source.swap(text);
        }
    | subProgramItems BIND STRING CHANNEL
        {
            $$ = $1;
            const int source = GetShaderChannelFromName(context.Take($3));
            if ($$)
                $$->m_Channels.Bind(source, $4, false, *context.errors);
        }
    | subProgramItems FLOAT NUMBER BRACKETED                { $$ = $1; AddVector(context, $$, 0, $3, $4, 1); }
    | subProgramItems VECTOR NUMBER BRACKETED               { $$ = $1; AddVector(context, $$, 0, $3, $4, 4); }
    | subProgramItems VECTOR NUMBER BRACKETED NUMBER        { $$ = $1; AddVector(context, $$, 0, $3, $4, $5); }
    | subProgramItems SCALARINT NUMBER BRACKETED            { $$ = $1; AddVector(context, $$, 1, $3, $4, 1); }
    | subProgramItems VECTORINT NUMBER BRACKETED NUMBER     { $$ = $1; AddVector(context, $$, 1, $3, $4, $5); }
    | subProgramItems SCALARBOOL NUMBER BRACKETED           { $$ = $1; AddVector(context, $$, 2, $3, $4, 1); }
    | subProgramItems VECTORBOOL NUMBER BRACKETED NUMBER    { $$ = $1; AddVector(context, $$, 2, $3, $4, $5); }
    | subProgramItems MATRIX NUMBER BRACKETED               { $$ = $1; AddMatrix(context, $$, $3, $4, 4); }
    | subProgramItems MATRIX NUMBER BRACKETED NUMBER        { $$ = $1; AddMatrix(context, $$, $3, $4, $5); }
    | subProgramItems SETTEXTURE NUMBER BRACKETED TEXTURE_DIMENSION NUMBER
        { $$ = $1; AddTexture(context, $$, ToInt($3), $4, $5, ToInt($6)); }
    | subProgramItems SETTEXTURE NUMBER BRACKETED TEXTURE_DIMENSION
        { $$ = $1; AddTexture(context, $$, ToInt($3), $4, $5, ToInt($3)); }
    | subProgramItems SETTEXTURE BRACKETED TEXTURE_DIMENSION
        {
            $$ = $1;
            const int count = $$ ? static_cast<int>($$->m_TextureParams.size()) : 0;
            AddTexture(context, $$, count, $3, $4, count);
        }
    | subProgramItems KEYWORDS '{' keywordList '}'
        {
            $$ = $1;
            if ($$)
                $$->SetKeywords(*$4);
            delete $4;
        }
    | subProgramItems CONSTBUFFER STRING NUMBER
        {
            $$ = $1;
            std::string name = context.Take($3);
            const int size = ToInt($4);
            // 65536 bytes is the largest uniform block the GL drivers here offer.
            if ($$ && CheckProgramItem(context, size >= 0 && size <= 65536))
                $$->AddConstantBuffer(name, size);
        }
    | subProgramItems BINDCB STRING NUMBER
        {
            $$ = $1;
            std::string name = context.Take($3);
            const int index = ToInt($4);
            if ($$ && CheckProgramItem(context, ValidIndex(index)))
                $$->AddConstantBufferBinding(name, index);
        }
    | subProgramItems SETBUFFER NUMBER BRACKETED
        {
            $$ = $1;
            std::string name = context.Take($4);
            const int index = ToInt($3);
            if ($$ && CheckProgramItem(context, ValidIndex(index)))
                $$->m_BufferParams.push_back(ParserBufferParam{name, index});
        }
    ;

keywordList
    : %empty                                { $$ = new StringList(); }
    | keywordList STRING                    { $$ = $1; $$->push_back(context.Take($2)); }
    ;

floatValue
    : NUMBER                                { $$ = MakeParserFloatValue($1); }
    | BRACKETED                             { $$ = PropertyValue(context, $1); }
    ;

blendFactorValue
    : BLEND_FACTOR                          { $$ = MakeParserFloatValue(static_cast<float>($1)); }
    | BRACKETED                             { $$ = PropertyValue(context, $1); }
    ;

blendOpValue
    : BLEND_OPERATION                       { $$ = MakeParserFloatValue(static_cast<float>($1)); }
    | BRACKETED                             { $$ = PropertyValue(context, $1); }
    ;

colorMaskValue
    : COLOR_MASK_VALUE                      { $$ = MakeParserFloatValue(static_cast<float>($1)); }
    | OFF                                   { $$ = MakeParserFloatValue(0); }
    | BRACKETED                             { $$ = PropertyValue(context, $1); }
    ;

compareValue
    : COMPARE_FUNC                          { $$ = MakeParserFloatValue(static_cast<float>($1)); }
    | BRACKETED                             { $$ = PropertyValue(context, $1); }
    ;

stencilOpValue
    : STENCIL_OP                            { $$ = MakeParserFloatValue(static_cast<float>($1)); }
    | BRACKETED                             { $$ = PropertyValue(context, $1); }
    ;

cullValue
    : CULL_MODE                             { $$ = MakeParserFloatValue(static_cast<float>($1)); }
    | BRACKETED                             { $$ = PropertyValue(context, $1); }
    ;

switchValue
    : ON                                    { $$ = MakeParserFloatValue(1); }
    | OFF                                   { $$ = MakeParserFloatValue(0); }
    | BRACKETED                             { $$ = PropertyValue(context, $1); }
    ;

onOff
    : ON                                    { $$ = 1; }
    | OFF                                   { $$ = 0; }
    ;

colorValue
    : '(' floatValue ',' floatValue ',' floatValue ',' floatValue ')'
        {
            $$ = new ParserColorValue();
            $$->r = $2;
            $$->g = $4;
            $$->b = $6;
            $$->a = $8;
        }
    | '(' floatValue ',' floatValue ',' floatValue ')'
        {
            $$ = new ParserColorValue();
            $$->r = $2;
            $$->g = $4;
            $$->b = $6;
            $$->a = MakeParserFloatValue(1);
        }
    | BRACKETED
        {
            $$ = new ParserColorValue();
            $$->property = InternPropertyName(context, $1);
        }
    ;

%%

// The token numbers the scanner returns are the ones this grammar declares.
#define TINTSCRIPT_CHECK_TOKEN(name) static_assert(static_cast<int>(TOK_##name) == static_cast<int>(Tintscript::name), #name);
TINTSCRIPT_TOKEN_LIST(TINTSCRIPT_CHECK_TOKEN)
#undef TINTSCRIPT_CHECK_TOKEN
static_assert(static_cast<int>(TOK_TINTSCRIPT_UNDEF) == static_cast<int>(Tintscript::kTokenUndefined), "undefined token");
static_assert(sizeof(TINTSCRIPT_STYPE) == sizeof(void*), "semantic values are one pointer-sized cell");

static int tintscript_parser_lex(TINTSCRIPT_STYPE* value, TintscriptParserContext& context)
{
    Tintscript::TokenValue token;
    const int kind = context.scanner->Next(token);
    if (Tintscript::TokenHasText(kind))
        value->text = token.text;
    else if (kind == Tintscript::NUMBER)
        value->number = token.number;
    else
        value->integer = token.integer;
    return kind;
}

static void tintscript_error(TintscriptParserContext& context, const char* message)
{
    context.scanner->ReportError(message);
}

namespace
{
TintscriptParserContext& ParserContext()
{
    static TintscriptParserContext* context = new TintscriptParserContext();
    return *context;
}
} // namespace

namespace Tintscript
{
size_t GetParserStateStackDepth()
{
    return ParserContext().states.size();
}

size_t GetLastParseUnreleasedTokenBytes()
{
    return ParserContext().unreleasedTokenBytes;
}

ParserShader* ParseShader(const char* text, size_t length, int apiType, ShaderErrors& errors)
{
    if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    TintscriptParserContext& context = ParserContext();
    context.apiType = apiType;
    context.skipSubProgram = false;

    ParserShaderState defaultState;
    defaultState.SetDefaults();
    context.states.clear();
    context.states.push_back(&defaultState);

    g_CurrentShaderName.reserve(99);
    g_CurrentShaderName.clear();
    context.errors = &errors;

    ParserShader* shader = new ParserShader();
    context.shader = shader;

    int result = 1;
    {
        StackAllocator strings(0x8000, "ALLOC_TEMP_STRINGS");
        Scanner scanner(errors, strings);
        context.scanner = &scanner;
        if (scanner.Begin(text, length))
        {
            try
            {
                result = tintscript_parse(context);
            }
            catch (const std::bad_alloc&)
            {
                // A tree allocation failed inside an action; the parse is given up.
                scanner.ReportError("memory exhausted");
                result = 2;
            }
        }
        context.scanner = nullptr;
        context.unreleasedTokenBytes = strings.GetAllocatedBytes();
    }

    g_CurrentShaderName.shrink_to_fit();
    context.shader = nullptr;
    context.errors = nullptr;
    context.ClearPrograms();
    while (context.states.size() > 1)
        context.Pop();
    context.states.clear();

    if (result != 0)
    {
        delete shader;
        return nullptr;
    }
    return shader;
}
} // namespace Tintscript
