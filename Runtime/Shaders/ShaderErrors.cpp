#include "Runtime/Shaders/ShaderErrors.h"

bool ShaderError::operator<(const ShaderError& other) const
{
    if (warning != other.warning)
        return !warning;
    if (int c = file.compare(other.file))
        return c < 0;
    if (line != other.line)
        return line < other.line;
    if (platform != other.platform)
        return platform < other.platform;
    return message.compare(other.message) < 0;
}

void ShaderErrors::AddShaderError(const std::string& message, int line, bool warning)
{
    ShaderError error;
    error.message = message;
    error.line = line;
    error.warning = warning;
    m_Errors.insert(std::move(error));
}

bool ShaderErrors::HasErrors() const
{
    // Errors sort first, so the first entry decides.
    return !m_Errors.empty() && !m_Errors.begin()->warning;
}
