#pragma once

// Token kinds and values of the Tintscript scanner. Kinds below 256 are single characters; 0 is the
// end of the input. kTokenUndefined is a kind that no grammar rule accepts: the scanner returns it
// for bytes that start no token (NUL and 0x80-0xFF) and after an internal failure, so the parse ends
// with a syntax error instead of taking the byte for the end of the text.

namespace Tintscript
{
// One pointer-sized cell: an enumerated value, a number or a string in the temporary allocator.
union TokenValue
{
    int integer;
    float number;
    char* text;
};

#define TINTSCRIPT_TOKEN_LIST(X) \
    X(SHADER) X(PROPERTIES) X(SUBSHADER) X(CATEGORY) X(PASS) X(USEPASS) X(GRABPASS) X(TAGS) \
    X(NAME) X(LOD) X(FALLBACK) X(DEPENDENCY) X(CUSTOMEDITOR) X(PROGRAM) X(SUBPROGRAM) \
    X(GPUPROGRAMID) X(RANGE) X(COLOR) X(BIND) X(BINDCHANNELS) X(ON) X(OFF) X(ZWRITE) X(ZTEST) \
    X(ALPHATEST) X(CULL) X(BLEND) X(BLENDOP) X(COLORMASK) X(ALPHATOMASK) X(OFFSET) X(LIGHTING) \
    X(SEPARATESPECULAR) X(COLORMATERIAL) X(MATERIAL) X(AMBIENT) X(DIFFUSE) X(SPECULAR) \
    X(EMISSION) X(SHININESS) X(FOG) X(STENCIL) X(CULL_MODE) X(BLEND_FACTOR) X(BLEND_OPERATION) \
    X(SETTEXTURE) X(TEXTURE_DIMENSION) X(FLOAT) X(VECTOR) X(MATRIX) X(KEYWORDS) X(CONSTBUFFER) \
    X(BINDCB) X(SETBUFFER) X(VECTORINT) X(SCALARINT) X(VECTORBOOL) X(SCALARBOOL) \
    X(CONSTANTCOLOR) X(COMBINE) X(COMBINER_SOURCE) X(ONE) X(LERP) X(DOT3) X(DOT3RGBA) X(DOUBLE) \
    X(QUAD) X(LIGHTMAPMODE) X(TEXGEN) X(TEXGEN_MODE) X(CHANNEL) X(COMPARE_FUNC) \
    X(COLOR_MASK_VALUE) X(COLOR_MATERIAL_MODE) X(MODE) X(DENSITY) X(FOG_MODE) X(REF) X(READMASK) \
    X(WRITEMASK) X(COMP) X(COMPFRONT) X(COMPBACK) X(STENCIL_PASS) X(STENCIL_FAIL) \
    X(STENCIL_ZFAIL) X(PASSFRONT) X(FAILFRONT) X(ZFAILFRONT) X(PASSBACK) X(FAILBACK) \
    X(ZFAILBACK) X(STENCIL_OP) X(BRACKETED) X(NUMBER) X(IDENTIFIER) X(STRING)

enum TokenKind
{
    kTokenEnd = 0,
    kTokenError = 256,
    kTokenUndefined = 257,
    kTokenFirstNamed = 258,
#define TINTSCRIPT_TOKEN_ENUM(name) name,
    kTokenBeforeNamed = kTokenFirstNamed - 1,
    TINTSCRIPT_TOKEN_LIST(TINTSCRIPT_TOKEN_ENUM)
#undef TINTSCRIPT_TOKEN_ENUM
    kTokenNamedEnd
};

// Scanner contexts (start conditions), numbered as the scanner numbers them.
enum ScanContext
{
    ScanMain = 0,
    ScanTextureStage,
    ScanFog,
    ScanColorMaterial,
    ScanStencil,
    ScanTexGen,
    ScanChannel,
    ScanCompare,
    ScanColorMask
};

// "SHADER" for SHADER, "'{'" for a character, "end" and "undefined" for the two special kinds.
const char* GetTokenName(int kind);

// True for the kinds whose value is a string in the temporary allocator.
inline bool TokenHasText(int kind)
{
    return kind == BRACKETED || kind == IDENTIFIER || kind == STRING;
}
} // namespace Tintscript
