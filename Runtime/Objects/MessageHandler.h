#pragma once

// Named engine messages and the per-class handler registry. Identifiers are numbered during engine
// initialisation (CreateMessageHandlerRegistry), classes register native handlers from their static
// initialisers, and FinalizeMessageHandlers (graphics start-up) merges them down the class tree
// into a bit table (a row of class bits per message), so dispatch is one bit test and an indexed call. Start-up runs on the main
// thread; afterwards the registry is read-only and read by the main thread.

#include "Runtime/Objects/MessageIdentifiers.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Object;

struct MessageIdentifier
{
    const char* name;
    const char* scriptParameterType;  // nullptr: the plain type of the parameter code
    int messageID;                     // index in the registry's table; -1 when it has none
    int parameterCode;
    int options;

    constexpr MessageIdentifier(const char* messageName, int messageOptions, int code, const char* scriptType)
        : name(messageName), scriptParameterType(scriptType), messageID(-1), parameterCode(code),
          options(messageOptions)
    {
    }
};

// The engine's identifiers: Messages::OnTriggerEnter and the others of the list.
namespace Messages
{
#define VOREL_DECLARE_MESSAGE_IDENTIFIER(name, options, code, scriptType) extern MessageIdentifier name;
VOREL_MESSAGE_LIST(VOREL_DECLARE_MESSAGE_IDENTIFIER)
#undef VOREL_DECLARE_MESSAGE_IDENTIFIER
}

// Three pointer-sized words passed by pointer to every handler: parameter code, value (integer,
// boolean or pointer) and extra (the managed object of a controller hit, else 0).
struct MessageData
{
    intptr_t type;
    intptr_t data;
    intptr_t scriptParameter;

    MessageData() : type(0), data(0), scriptParameter(0) {}
    MessageData(int code, intptr_t value) : type(code), data(value), scriptParameter(0) {}
};

typedef void (*MessageHandlerFunction)(Object* receiver, int messageIndex, MessageData& data);
typedef bool (*CanHandleMessageFunction)(Object* receiver, int messageIndex, MessageData& data);

struct ClassMessageHandlers
{
    std::vector<MessageHandlerFunction> handlers;  // by message index
    std::vector<int> parameterCodes;               // by message index; 0 when none
    MessageHandlerFunction scriptHandler = nullptr;
    CanHandleMessageFunction canHandle = nullptr;

    bool HasHandler(int messageIndex) const
    {
        return messageIndex >= 0 && size_t(messageIndex) < handlers.size() && handlers[messageIndex];
    }
    // The native handler for the index, otherwise the script handler.
    void Invoke(Object* receiver, int messageIndex, MessageData& data) const;
};

class MessageHandlerRegistry
{
public:
    const MessageIdentifier& GetIdentifier(int index) const { return m_Identifiers[index]; }
    const char* GetMessageName(int index) const { return m_Identifiers[index].name; }
    int GetMessageParameterCode(int index) const { return m_Identifiers[index].parameterCode; }
    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }
    // -1 for a name that is not in the table.
    int GetMessageIndex(const char* name) const;

    // One message's bits of every class, looked up once per send: each receiver is then one compare
    // and one bit test. The row is the registry's own storage, so a bit switched later is seen.
    struct ReceiverClasses
    {
        const uint64_t* row = nullptr;
        unsigned classCount = 0;

        bool Has(int classID) const
        {
            return unsigned(classID) < classCount && ((row[unsigned(classID) >> 6] >> (unsigned(classID) & 63)) & 1);
        }
    };
    // Empty (receives nothing) for an index outside the table.
    ReceiverClasses GetReceiverClasses(int messageIndex) const
    {
        ReceiverClasses receivers;
        if (messageIndex >= 0 && messageIndex < m_MessageCount && m_ClassCount > 0)
        {
            receivers.row = m_Bits.data() + size_t(messageIndex) * m_WordsPerMessage;
            receivers.classCount = unsigned(m_ClassCount);
        }
        return receivers;
    }
    bool HasMessageCallback(int classID, int messageIndex) const
    {
        return GetReceiverClasses(messageIndex).Has(classID);
    }
    // Lets a module switch a class's reception of a message on or off after finalisation.
    void SetMessageCallbackBit(int classID, int messageIndex, bool enabled);

    const ClassMessageHandlers* GetClassHandlers(int classID) const
    {
        return classID >= 0 && classID < int(m_Handlers.size()) ? &m_Handlers[classID] : nullptr;
    }
    // Whether that object would take the message: a native handler, or the script handler's test.
    bool WillHandleMessage(Object* receiver, int classID, int messageIndex) const;

private:
    friend void CreateMessageHandlerRegistry();
    friend void FinalizeMessageHandlers();

    // Message-major: each message's row starts on a word of its own (m_WordsPerMessage words).
    std::vector<uint64_t> m_Bits;
    size_t m_WordsPerMessage = 0;
    std::vector<ClassMessageHandlers> m_Handlers;
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    std::vector<MessageIdentifier> m_Identifiers;
    std::map<std::string, int> m_NameToIndex;
};

// Appends an identifier to the global identifier list (index stays -1 until the registry is built).
void AddMessageIdentifier(MessageIdentifier& identifier);
// Appends the engine's identifiers of the list, once.
void RegisterMessageIdentifiers();
// Builds the registry and the identifier table; replaces a registry built before.
void CreateMessageHandlerRegistry();
void RegisterMessageHandler(int classID, const MessageIdentifier& identifier, MessageHandlerFunction handler,
                            int parameterCode);
void RegisterScriptMessageHandler(int classID, MessageHandlerFunction scriptHandler,
                                  CanHandleMessageFunction canHandle);
void FinalizeMessageHandlers();
MessageHandlerRegistry& GetMessageHandlerRegistry();
// Calls the object's handler when its class's bit is set.
void SendMessageToObject(Object& object, const MessageIdentifier& identifier, MessageData& data);
void DestroyMessageHandlerRegistry();
void DestroyMessageIdentifierList();
