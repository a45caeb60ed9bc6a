#include "Runtime/Shaders/Tintscript/TintscriptTokens.h"

namespace Tintscript
{
namespace
{
const char* const kTokenNames[] = {
#define TINTSCRIPT_TOKEN_NAME(name) #name,
    TINTSCRIPT_TOKEN_LIST(TINTSCRIPT_TOKEN_NAME)
#undef TINTSCRIPT_TOKEN_NAME
};

// "'x'" for each character kind, built once.
struct CharacterNames
{
    char names[256][4];
    CharacterNames()
    {
        for (int c = 0; c < 256; ++c)
        {
            names[c][0] = '\'';
            names[c][1] = static_cast<char>(c);
            names[c][2] = '\'';
            names[c][3] = '\0';
        }
    }
};
} // namespace

const char* GetTokenName(int kind)
{
    if (kind == kTokenEnd)
        return "end";
    if (kind > 0 && kind < 256)
    {
        static const CharacterNames characters;
        return characters.names[kind];
    }
    if (kind >= kTokenFirstNamed && kind < kTokenNamedEnd)
        return kTokenNames[kind - kTokenFirstNamed];
    return kind == kTokenError ? "error" : "undefined";
}
} // namespace Tintscript
