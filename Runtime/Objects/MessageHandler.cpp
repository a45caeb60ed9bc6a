#include "Runtime/Objects/MessageHandler.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"

#include <cstring>

namespace Messages
{
#define VOREL_DEFINE_MESSAGE_IDENTIFIER(name, options, code, scriptType) \
    MessageIdentifier name(#name, options, code, scriptType);
VOREL_MESSAGE_LIST(VOREL_DEFINE_MESSAGE_IDENTIFIER)
#undef VOREL_DEFINE_MESSAGE_IDENTIFIER
}

namespace
{
struct ByteWiseLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

std::vector<MessageIdentifier*> s_IdentifierList;
bool s_BuiltinIdentifiersListed = false;
MessageHandlerRegistry* s_Registry = nullptr;
std::vector<ClassMessageHandlers>* s_TemporaryTable = nullptr;
int s_LargestComponentClassID = -1;

bool SameScriptType(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

std::vector<ClassMessageHandlers>& TemporaryTable()
{
    if (!s_TemporaryTable)
        s_TemporaryTable = new std::vector<ClassMessageHandlers>();
    return *s_TemporaryTable;
}

// Grows the temporary table to cover the class and every class derived from Component.
ClassMessageHandlers& TemporaryEntry(int classID)
{
    if (s_LargestComponentClassID < 0)
    {
        std::vector<int> derived;
        FindDerivedClassIDs(ClassID::Component, derived, false);
        s_LargestComponentClassID = derived.empty() ? 0 : derived.back();
    }
    std::vector<ClassMessageHandlers>& table = TemporaryTable();
    const size_t needed = size_t(std::max(classID, s_LargestComponentClassID)) + 1;
    if (table.size() < needed)
        table.resize(needed);
    return table[classID];
}
}

void ClassMessageHandlers::Invoke(Object* receiver, int messageIndex, MessageData& data) const
{
    if (HasHandler(messageIndex))
        handlers[messageIndex](receiver, messageIndex, data);
    else if (scriptHandler)
        scriptHandler(receiver, messageIndex, data);
}

int MessageHandlerRegistry::GetMessageIndex(const char* name) const
{
    auto found = m_NameToIndex.find(name ? name : "");
    return found == m_NameToIndex.end() ? -1 : found->second;
}

void MessageHandlerRegistry::SetMessageCallbackBit(int classID, int messageIndex, bool enabled)
{
    if (classID < 0 || classID >= m_ClassCount || messageIndex < 0 || messageIndex >= m_MessageCount)
        return;
    uint64_t& word = m_Bits[size_t(messageIndex) * m_WordsPerMessage + (size_t(classID) >> 6)];
    const uint64_t bit = uint64_t(1) << (classID & 63);
    if (enabled)
        word |= bit;
    else
        word &= ~bit;
}

bool MessageHandlerRegistry::WillHandleMessage(Object* receiver, int classID, int messageIndex) const
{
    const ClassMessageHandlers* entry = GetClassHandlers(classID);
    if (!entry || messageIndex < 0 || messageIndex >= m_MessageCount)
        return false;
    if (entry->HasHandler(messageIndex))
        return true;
    if (entry->scriptHandler && (m_Identifiers[messageIndex].options & kMessageSendToScripts) && entry->canHandle)
    {
        MessageData empty;
        return entry->canHandle(receiver, messageIndex, empty);
    }
    return false;
}

void AddMessageIdentifier(MessageIdentifier& identifier)
{
    identifier.messageID = -1;
    s_IdentifierList.push_back(&identifier);
}

void RegisterMessageIdentifiers()
{
    if (s_BuiltinIdentifiersListed)
        return;
    s_BuiltinIdentifiersListed = true;
#define VOREL_LIST_MESSAGE_IDENTIFIER(name, options, code, scriptType) AddMessageIdentifier(Messages::name);
    VOREL_MESSAGE_LIST(VOREL_LIST_MESSAGE_IDENTIFIER)
#undef VOREL_LIST_MESSAGE_IDENTIFIER
}

void CreateMessageHandlerRegistry()
{
    DestroyMessageHandlerRegistry();
    RegisterMessageIdentifiers();
    s_Registry = new MessageHandlerRegistry();
    TemporaryTable().clear();
    s_LargestComponentClassID = -1;

    std::map<const char*, MessageIdentifier*, ByteWiseLess> byName;
    for (MessageIdentifier* identifier : s_IdentifierList)
    {
        if (identifier->options & kMessageDontRegister)
            continue;
        auto inserted = byName.insert(std::make_pair(identifier->name, identifier));
        if (inserted.second)
            continue;
        const MessageIdentifier& first = *inserted.first->second;
        if (first.parameterCode != identifier->parameterCode ||
            !SameScriptType(first.scriptParameterType, identifier->scriptParameterType))
            VOREL_ERROR(std::string("There are conflicting definitions of the message: ") + identifier->name +
                        ". The parameter of one message has to be the same across all definitions of that message.");
        if (first.options != identifier->options)
            VOREL_ERROR(std::string("There are conflicting options of the message: ") + identifier->name);
    }

    int index = 0;
    for (auto& entry : byName)
    {
        s_Registry->m_NameToIndex[entry.first] = index;
        MessageIdentifier copy = *entry.second;
        copy.messageID = index;
        s_Registry->m_Identifiers.push_back(copy);
        ++index;
    }
    for (MessageIdentifier* identifier : s_IdentifierList)
        identifier->messageID = s_Registry->GetMessageIndex(identifier->name);
    s_Registry->m_MessageCount = index;
}

void RegisterMessageHandler(int classID, const MessageIdentifier& identifier, MessageHandlerFunction handler,
                            int parameterCode)
{
    if (classID < 0 || classID > kMaxClassID || identifier.messageID < 0)
        return;
    ClassMessageHandlers& entry = TemporaryEntry(classID);
    const size_t index = size_t(identifier.messageID);
    if (entry.handlers.size() < index + 1)
    {
        entry.handlers.resize(index + 1, nullptr);
        entry.parameterCodes.resize(index + 1, 0);
    }
    entry.handlers[index] = handler;
    entry.parameterCodes[index] = parameterCode;
}

void RegisterScriptMessageHandler(int classID, MessageHandlerFunction scriptHandler, CanHandleMessageFunction canHandle)
{
    if (classID < 0 || classID > kMaxClassID)
        return;
    ClassMessageHandlers& entry = TemporaryEntry(classID);
    entry.scriptHandler = scriptHandler;
    entry.canHandle = canHandle;
}

void FinalizeMessageHandlers()
{
    if (!s_Registry)
        CreateMessageHandlerRegistry();
    std::vector<ClassMessageHandlers>& table = TemporaryTable();
    const int largest = GetLargestRegisteredClassID();
    table.resize(largest >= 0 ? size_t(largest) + 1 : 1);

    for (int classID = 0; classID < int(table.size()); ++classID)
    {
        const ClassRecord* record = FindClassRecord(classID);
        if (!record)
            continue;
        ClassMessageHandlers& entry = table[classID];
        for (const ClassRecord* base = record->base; base && base->classID != 0; base = base->base)
        {
            const ClassMessageHandlers& inherited = table[base->classID];
            if (entry.handlers.size() < inherited.handlers.size())
            {
                entry.handlers.resize(inherited.handlers.size(), nullptr);
                entry.parameterCodes.resize(inherited.handlers.size(), 0);
            }
            for (size_t m = 0; m < inherited.handlers.size(); ++m)
                if (!entry.handlers[m] && inherited.handlers[m])
                {
                    entry.handlers[m] = inherited.handlers[m];
                    entry.parameterCodes[m] = inherited.parameterCodes[m];
                }
            if (!entry.scriptHandler && inherited.scriptHandler)
            {
                entry.scriptHandler = inherited.scriptHandler;
                entry.canHandle = inherited.canHandle;
            }
        }
    }

    MessageHandlerRegistry& registry = *s_Registry;
    registry.m_Handlers = table;
    registry.m_ClassCount = int(table.size());
    registry.m_WordsPerMessage = (size_t(registry.m_ClassCount) + 63) / 64;
    registry.m_Bits.assign(registry.m_WordsPerMessage * size_t(registry.m_MessageCount), 0);

    for (int c = 0; c < registry.m_ClassCount; ++c)
    {
        const ClassMessageHandlers& entry = registry.m_Handlers[c];
        for (int m = 0; m < registry.m_MessageCount; ++m)
        {
            const MessageIdentifier& message = registry.m_Identifiers[m];
            bool handles = false;
            if (entry.HasHandler(m))
            {
                const int code = entry.parameterCodes[m];
                if (code != 0 && code != message.parameterCode)
                {
                    VOREL_ERROR(FormatString("The message: %s in the class with classID: %d uses a parameter type that "
                                             "is different from the message's parameter type: %d != %d.",
                                             message.name, c, code, message.parameterCode));
                    continue;
                }
                handles = true;
            }
            else if (entry.scriptHandler)
                handles = (message.options & kMessageSendToScripts) != 0;
            if (handles)
                registry.SetMessageCallbackBit(c, m, true);
        }
    }
    table.clear();
}

MessageHandlerRegistry& GetMessageHandlerRegistry()
{
    if (!s_Registry)
        CreateMessageHandlerRegistry();
    return *s_Registry;
}

void SendMessageToObject(Object& object, const MessageIdentifier& identifier, MessageData& data)
{
    if (!s_Registry || identifier.messageID < 0)
        return;
    const int classID = object.GetCachedClassID();
    if (!s_Registry->HasMessageCallback(classID, identifier.messageID))
        return;
    s_Registry->GetClassHandlers(classID)->Invoke(&object, identifier.messageID, data);
}

void DestroyMessageHandlerRegistry()
{
    delete s_Registry;
    s_Registry = nullptr;
    delete s_TemporaryTable;
    s_TemporaryTable = nullptr;
    s_LargestComponentClassID = -1;
}

void DestroyMessageIdentifierList()
{
    for (MessageIdentifier* identifier : s_IdentifierList)
        identifier->messageID = -1;
    s_IdentifierList.clear();
    s_BuiltinIdentifiersListed = false;
}
