#include "Runtime/Text/Tests/TextLayoutTestSupport.h"

#include "Runtime/Objects/ClassList.h"

#include <cmath>
#include <limits>

Font* MakeFixedMetricsFont(bool fractional)
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID::Font, 0, kMemFont, kCreateObjectDefault));
    font->Reset();
    font->SetFontSize(16);
    font->SetLineSpacing(16.0f);
    font->SetAscent(12.0f);
    const float advance = fractional ? 10.4f : 10.0f;
    for (int code = 32; code < 127; ++code)
    {
        const float width = code == ' ' && fractional ? 4.6f : advance;
        font->AddCharacterInfoEntry(Rectf(code / 128.0f, 0.0f, 1.0f / 128.0f, 1.0f),
                                    Rectf(0.0f, fractional ? 12.4f : 12.0f, width, fractional ? -12.4f : -12.0f),
                                    width, code, false, 0, 0);
    }
    font->GetKerningValuesForEditing().insert(KerningEntry(std::make_pair(uint16_t('A'), uint16_t('V')), -2.0f));
    return font;
}

UTF16String Utf16(const std::string& text)
{
    return UTF16String(text.c_str());
}

LaidOutText::LaidOutText(const std::string& text, Font* font, const TextLayoutSettings& settings, int extraVertices)
{
    const UTF16String units = Utf16(text);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vertices.resize(4 * (size_t(units.m_Length) + 1) + size_t(extraVertices),
                    UIVertex{Vector3f(nan, nan, nan), ColorRGBA32{1, 2, 3, 4}, Vector2f(nan, nan)});
    builder.reset(new TextLayoutBuilder(units, font, settings, vertices));
    result = builder->Layout(false);
}

bool LaidOutText::Untouched(size_t index) const
{
    return std::isnan(vertices[index].position.x);
}
