#pragma once

// The Tintscript scanner: turns shader text into tokens for the grammar, keeps the line number
// and reports its own messages ("Parse error: ..." at the current line) into the error list. The
// generated automaton and its state live in one context object per scanner; nothing is global.
// Token strings are cut from the given allocator; whoever consumes a token frees its string.

#include <cstddef>
#include "Runtime/Shaders/Tintscript/TintscriptTokens.h"

class BaseAllocator;
class ShaderErrors;

namespace Tintscript
{
class Scanner
{
public:
    Scanner(ShaderErrors& errors, BaseAllocator& strings);
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // Makes a copy of the text the input: line 1, context ScanMain. False (with an error entry)
    // when the scanner could not be set up.
    bool Begin(const char* text, size_t length);
    // The next token kind, its value in value. Never throws: an internal failure adds an error
    // entry and returns kTokenUndefined once, then the end of the input.
    int Next(TokenValue& value);

    int GetLine() const { return m_Line; }
    int GetContext() const;
    // Switches the context (ScanContext numbering); used by tests that start mid-text.
    void SetContext(int context);

    // Adds "Parse error: <message>" at the current line.
    void ReportError(const char* message);
    void FreeText(char* text);

    // Used by the scanner rules.
    void AddLines(int count);
    void SetLine(long long line);
    char* CopyText(const char* text, size_t length);
    ShaderErrors& GetErrors() { return m_Errors; }

    enum { kMaxLine = 999999999 };

private:
    void Fail(bool outOfMemory);

    ShaderErrors& m_Errors;
    BaseAllocator& m_Strings;
    void* m_Context;
    int m_Line;
    bool m_Failed;
    bool m_AtEnd;
};
} // namespace Tintscript
