#pragma once

// The messages of one shader build: parse errors and warnings from the scanner and the grammar,
// and the build steps' own. An ordered set, so a message added twice is kept once.

#include <set>
#include <string>

struct ShaderError
{
    std::string message;
    std::string messageDetails;
    std::string file;
    int platform = -1;
    int line = 0;
    bool warning = false;

    // Errors before warnings, then by file, line, platform and message.
    bool operator<(const ShaderError& other) const;
};

class ShaderErrors
{
public:
    typedef std::set<ShaderError> ErrorSet;

    // Adds an entry with empty details and file and platform -1.
    void AddShaderError(const std::string& message, int line, bool warning);
    void Clear() { m_Errors.clear(); }
    // True when some entry is an error rather than a warning.
    bool HasErrors() const;

    const ErrorSet& GetErrors() const { return m_Errors; }
    bool IsEmpty() const { return m_Errors.empty(); }

private:
    ErrorSet m_Errors;
};
