#include "Runtime/Materials/SavedProperties.h"

#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Textures/Texture.h"

void VorelPropertySheet::ApplyToSheet(Tintscript::PropertySheet& sheet) const
{
    for (const auto& entry : sheet.GetFloats())
    {
        auto it = m_Floats.find(entry.first);
        if (it != m_Floats.end())
            sheet.SetFloat(entry.first, it->second);
    }
    const bool linear = IsActiveColorSpaceLinear();
    // The vectors are copied out first: SetVector writes into the map being walked.
    std::vector<FastPropertyName> vectorNames;
    for (const auto& entry : sheet.GetVectors())
        vectorNames.push_back(entry.first);
    for (FastPropertyName name : vectorNames)
    {
        auto it = m_Colors.find(name);
        if (it == m_Colors.end())
            continue;
        ColorRGBA c = it->second;
        if (linear && sheet.IsColorProperty(name))
        {
            c.r = GammaToLinearSpace(c.r);
            c.g = GammaToLinearSpace(c.g);
            c.b = GammaToLinearSpace(c.b);
        }
        sheet.SetVector(name, Vector4f(c.r, c.g, c.b, c.a));
    }
    std::vector<FastPropertyName> textureNames;
    for (const auto& entry : sheet.GetTexEnvs())
        textureNames.push_back(entry.first);
    for (FastPropertyName name : textureNames)
    {
        auto it = m_TexEnvs.find(name);
        if (it == m_TexEnvs.end())
            continue;
        const VorelTexEnv& env = it->second;
        sheet.SetTextureWithScaleOffset(name, env.m_Texture.Get(), env.m_Scale.x, env.m_Scale.y, env.m_Offset.x,
                                        env.m_Offset.y);
    }
}

bool VorelPropertySheet::AddNewPropertiesFrom(const Tintscript::PropertySheet& sheet)
{
    bool added = false;
    for (const auto& entry : sheet.GetFloats())
        added |= m_Floats.insert(std::make_pair(entry.first, entry.second)).second;
    for (const auto& entry : sheet.GetVectors())
    {
        // The "_ST" and "_TexelSize" companions of a texture are not saved properties.
        bool companion = false;
        for (const auto& tex : sheet.GetTexEnvs())
            if (tex.second.scaleOffsetValue == &entry.second || tex.second.texelSizeValue == &entry.second)
            {
                companion = true;
                break;
            }
        if (companion)
            continue;
        const Vector4f& v = entry.second;
        added |= m_Colors.insert(std::make_pair(entry.first, ColorRGBA(v.x, v.y, v.z, v.w))).second;
    }
    for (const auto& entry : sheet.GetTexEnvs())
    {
        if (m_TexEnvs.count(entry.first))
            continue;
        VorelTexEnv env;
        if (const Tintscript::TexEnv* texEnv = entry.second.texEnv)
        {
            const Matrix4x4f& m = texEnv->m_Matrix;
            env.m_Scale = Vector2f(m[0], m[5]);
            env.m_Offset = Vector2f(m[12], m[13]);
        }
        m_TexEnvs.insert(std::make_pair(entry.first, env));
        added = true;
    }
    return added;
}

void VorelPropertySheet::AddMissingFrom(const VorelPropertySheet& other)
{
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
}

VorelTexEnv& VorelPropertySheet::GetOrAddTexEnv(FastPropertyName name)
{
    return m_TexEnvs[name];
}

ColorRGBA& VorelPropertySheet::GetOrAddColor(FastPropertyName name)
{
    auto it = m_Colors.find(name);
    if (it == m_Colors.end())
        it = m_Colors.insert(std::make_pair(name, ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f))).first;
    return it->second;
}
