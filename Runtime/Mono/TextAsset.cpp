#include "Runtime/Mono/TextAsset.h"

#include <atomic>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(TextAsset)
VOREL_IMPLEMENT_CLASS(TextAsset, nullptr, nullptr, nullptr)

namespace
{
std::atomic<TextAssetTextCheck> s_TextCheck{nullptr};
}

void SetTextAssetTextCheck(TextAssetTextCheck check) { s_TextCheck.store(check); }

bool TextAsset::AssignText(const std::string& text, bool keepAsIs)
{
    m_Script = text;
    const TextAssetTextCheck check = s_TextCheck.load();
    if (keepAsIs || (check && check(text.data(), text.size())))
        return true;
    // The script API's text property must always be able to make a managed string of it.
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 126)
            kept.push_back(c);
    m_Script.swap(kept);
    return true;
}

const std::string& TextAsset::GetScriptClassName() const
{
    // One process-wide empty name, made on first use.
    static const std::string s_Empty;
    return s_Empty;
}
