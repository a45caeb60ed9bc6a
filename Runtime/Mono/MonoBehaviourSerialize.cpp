// The serialized layout of a script behaviour: the Behaviour part, the script reference, the name,
// then the script's own fields in the order of its command lists. Reading and remapping apply the
// script reference before the fields, so the fields go into an instance of the script named in the
// data. A behaviour without a managed instance transfers its header only.

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptSerialization.h"
#include "Runtime/Objects/Serialize/PPtrTransfer.h"

void MonoBehaviour::TransferWrite(BinaryWriteTransfer& transfer)
{
    Super::Transfer(transfer);
    PPtrTransferWrite(m_Script.GetInstanceID(), transfer);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    if (ScriptingObjectPtr instance = GetInstance())
        TransferScriptFields(transfer, instance, GetClass(), m_ScriptCache);
}

void MonoBehaviour::TransferRead(BinaryReadTransfer& transfer)
{
    Super::Transfer(transfer);
    const int script = PPtrTransferRead(transfer);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    SetScript(script, nullptr);
    if (ScriptingObjectPtr instance = GetInstance())
        TransferScriptFields(transfer, instance, GetClass(), m_ScriptCache);
}

void MonoBehaviour::TransferRemap(PPtrRemapTransfer& transfer)
{
    Super::Transfer(transfer);
    const int script = PPtrTransferRemap(m_Script.GetInstanceID(), transfer);
    if (transfer.GetWriteBack())
        SetScript(script, nullptr);
    if (ScriptingObjectPtr instance = GetInstance())
        TransferScriptFields(transfer, instance, GetClass(), m_ScriptCache);
}

void MonoBehaviour::TransferTypeTree(TypeTreeTransfer& transfer)
{
    transfer.BeginField("Base", "MonoBehaviour", this, 0);
    Super::Transfer(transfer);
    transfer.BeginField("m_Script", "PPtr<MonoScript>", &m_Script, 0);
    for (const char* name : {"m_FileID", "m_PathID"})
    {
        transfer.BeginField(name, "int", nullptr, kMetaHideInEditor);
        transfer.SetCurrentByteSize(4);
        transfer.EndField();
    }
    transfer.EndField();
    transfer.BeginField("m_Name", "string", &m_Name, kMetaHideInEditor);
    transfer.BeginArray("Array", "Array", nullptr, kMetaHideInEditor);
    transfer.BeginField("data", "char", nullptr, 0);
    transfer.SetCurrentByteSize(1);
    transfer.EndField();
    transfer.EndArray();
    transfer.Align();
    transfer.EndField();
    if (ScriptingObjectPtr instance = GetInstance())
        TransferScriptFields(transfer, instance, GetClass(), m_ScriptCache);
    transfer.EndField();
}
