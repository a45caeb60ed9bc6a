#include "Runtime/Objects/GUIStyle.h"

#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/PPtrTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

namespace GUIStyleDetail
{
const char* const kStateNames[GUIStyle::kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                       "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
const char* const kOffsetNames[GUIStyle::kOffsetCount] = {"m_Border", "m_Margin", "m_Padding", "m_Overflow"};

// A reference as an instance ID: (file ID, path ID) or (ID, 0) in the stream.
template<class TransferFunction>
void TransferReference(int32_t& instanceID, const char* name, const char* type, TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsReading)
        instanceID = PPtrTransferRead(transfer);
    else if constexpr (TransferFunction::kIsWriting)
        PPtrTransferWrite(instanceID, transfer);
    else if constexpr (TransferFunction::kIsRemapping)
        instanceID = PPtrTransferRemap(instanceID, transfer);
    else
    {
        transfer.BeginField(name, type, nullptr, 0);
        for (const char* child : {"m_FileID", "m_PathID"})
        {
            transfer.BeginField(child, "int", nullptr, kMetaHideInEditor);
            transfer.SetCurrentByteSize(4);
            transfer.EndField();
        }
        transfer.EndField();
    }
}

template<class TransferFunction>
void TransferStyle(GUIStyle& style, TransferFunction& transfer)
{
    if constexpr (!TransferFunction::kIsRemapping)
    {
        transfer.Transfer(style.m_Name, "m_Name");
        transfer.Align();
    }
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        GUIStyleState& state = style.m_States[i];
        if constexpr (TransferFunction::kIsTypeTree)
            transfer.BeginField(kStateNames[i], "GUIStyleState", nullptr, 0);
        TransferReference(state.m_Background, "m_Background", "PPtr<Texture2D>", transfer);
        if constexpr (!TransferFunction::kIsRemapping)
            transfer.Transfer(state.m_TextColor, "m_TextColor");
        if constexpr (TransferFunction::kIsTypeTree)
            transfer.EndField();
    }
    if constexpr (!TransferFunction::kIsRemapping)
        for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
            transfer.Transfer(style.m_Offsets[i], kOffsetNames[i]);
    TransferReference(style.m_Font, "m_Font", "PPtr<Font>", transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    else
    {
        transfer.Transfer(style.m_FontSize, "m_FontSize");
        transfer.Transfer(style.m_FontStyle, "m_FontStyle");
        transfer.Transfer(style.m_Alignment, "m_Alignment");
        bool wordWrap = style.m_WordWrap != 0, richText = style.m_RichText != 0;
        transfer.Transfer(wordWrap, "m_WordWrap");
        transfer.Transfer(richText, "m_RichText");
        transfer.Align();
        transfer.Transfer(style.m_Clipping, "m_TextClipping");
        transfer.Transfer(style.m_ImagePosition, "m_ImagePosition");
        if constexpr (TransferFunction::kIsTypeTree)
        {
            transfer.BeginField("m_ContentOffset", "Vector2f", nullptr, 0x200000);
            TransferStructFields(style.m_ContentOffset, transfer);
            transfer.EndField();
        }
        else
            transfer.Transfer(style.m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(style.m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(style.m_FixedHeight, "m_FixedHeight");
        bool stretchWidth = style.m_StretchWidth != 0, stretchHeight = style.m_StretchHeight != 0;
        transfer.Transfer(stretchWidth, "m_StretchWidth");
        transfer.Transfer(stretchHeight, "m_StretchHeight");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
        {
            style.m_WordWrap = wordWrap;
            style.m_RichText = richText;
            style.m_StretchWidth = stretchWidth;
            style.m_StretchHeight = stretchHeight;
        }
    }
}
}

void GUIStyle::TransferRead(BinaryReadTransfer& transfer) { GUIStyleDetail::TransferStyle(*this, transfer); }
void GUIStyle::TransferWrite(BinaryWriteTransfer& transfer) { GUIStyleDetail::TransferStyle(*this, transfer); }
void GUIStyle::TransferRemap(PPtrRemapTransfer& transfer) { GUIStyleDetail::TransferStyle(*this, transfer); }
void GUIStyle::TransferTypeTree(TypeTreeTransfer& transfer) { GUIStyleDetail::TransferStyle(*this, transfer); }
