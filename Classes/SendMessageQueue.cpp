#include "Classes/SendMessageQueue.h"

#include <cstring>

namespace
{
// A NUL-terminated copy of the bytes (which may hold NULs themselves).
char* CopyChars(const char* bytes, size_t length)
{
    char* copy = new char[length + 1];
    std::memcpy(copy, bytes, length);
    copy[length] = 0;
    return copy;
}

char* CopyText(const char* text)
{
    return text ? CopyChars(text, std::strlen(text)) : nullptr;
}
}

SendMessageQueue& GetSendMessageQueue()
{
    static SendMessageQueue* queue = new SendMessageQueue;
    return *queue;
}

SendMessageValue SendMessageValue::None(int kind)
{
    SendMessageValue v;
    v.kind = kind;
    return v;
}

SendMessageValue SendMessageValue::Int(int value)
{
    SendMessageValue v;
    v.kind = kSendMessageInt;
    v.intValue = value;
    return v;
}

SendMessageValue SendMessageValue::Float(float value)
{
    SendMessageValue v;
    v.kind = kSendMessageFloat;
    v.floatValue = value;
    return v;
}

SendMessageValue SendMessageValue::String(const std::string& bytes)
{
    SendMessageValue v;
    v.kind = kSendMessageString;
    v.text = bytes;
    return v;
}

SendMessageValue SendMessageValue::Array(std::vector<SendMessageValue> elements)
{
    SendMessageValue v;
    v.kind = kSendMessageArray;
    v.elements = std::move(elements);
    return v;
}

SendMessageArgument MakeSendMessageArgument(const SendMessageValue& value)
{
    SendMessageArgument node;
    node.kind = value.kind;
    node.intValue = value.intValue;
    node.floatValue = value.floatValue;
    if (value.kind == kSendMessageString)
    {
        node.stringLength = int(value.text.size());
        node.stringChars = CopyChars(value.text.data(), value.text.size());
    }
    else if (value.kind == kSendMessageArray)
    {
        node.elementCount = int(value.elements.size());
        node.elements = node.elementCount > 0 ? new SendMessageArgument[node.elementCount] : nullptr;
        for (int i = 0; i < node.elementCount; ++i)
            node.elements[i] = MakeSendMessageArgument(value.elements[size_t(i)]);
    }
    return node;
}

SendMessageArgument CopySendMessageArgument(const SendMessageArgument& argument)
{
    SendMessageArgument node;
    node.kind = argument.kind;
    node.intValue = argument.intValue;
    node.floatValue = argument.floatValue;
    if (argument.kind == kSendMessageString && argument.stringChars && argument.stringLength > 0)
    {
        node.stringLength = argument.stringLength;
        node.stringChars = CopyChars(argument.stringChars, size_t(argument.stringLength));
    }
    else if (argument.kind == kSendMessageArray && argument.elementCount > 0 && argument.elements)
    {
        node.elementCount = argument.elementCount;
        node.elements = new SendMessageArgument[size_t(argument.elementCount)];
        for (int i = 0; i < argument.elementCount; ++i)
            node.elements[i] = CopySendMessageArgument(argument.elements[i]);
    }
    return node;
}

void FreeSendMessageArgument(SendMessageArgument& argument)
{
    delete[] argument.stringChars;
    argument.stringChars = nullptr;
    for (int i = 0; i < argument.elementCount && argument.elements; ++i)
        FreeSendMessageArgument(argument.elements[i]);
    delete[] argument.elements;
    argument.elements = nullptr;
    argument.elementCount = 0;
}

namespace
{
void Append(const char* objectPath, const char* methodName, SendMessageArgument argument)
{
    QueuedSendMessage record;
    record.objectPath = CopyText(objectPath);
    record.methodName = CopyText(methodName);
    record.argument = argument;
    SendMessageQueue& queue = GetSendMessageQueue();
    MutexLock lock(queue.mutex);
    queue.records.push_back(record);
}
}

void QueueSendMessage(const char* objectPath, const char* methodName, const SendMessageValue& argument)
{
    Append(objectPath, methodName, MakeSendMessageArgument(argument));
}

void QueueSendMessage(const char* objectPath, const char* methodName, const SendMessageArgument& argument)
{
    Append(objectPath, methodName, CopySendMessageArgument(argument));
}
