#pragma once

// Messages from native code (the platform layer, native plug-ins) to script methods on named game
// objects. They wait in one process-wide queue and the player loop delivers all of them on the
// main thread once per frame. Appending copies everything and may happen on any thread; a
// delivery pass holds the queue's recursive mutex throughout, so an append from a script method
// in the pass is delivered in the same pass and an append from another thread waits for the pass.

#include "Runtime/Core/Threads/Mutex.h"

#include <cstddef>
#include <string>
#include <vector>

enum SendMessageArgumentKind
{
    kSendMessageNone = 0,
    kSendMessageInt = 2,
    kSendMessageFloat = 3,
    kSendMessageString = 4,
    kSendMessageArray = 5
};

// A node of an argument tree; owns its characters and elements (freed by FreeSendMessageArgument).
struct SendMessageArgument
{
    int kind = kSendMessageNone;
    int intValue = 0;
    float floatValue = 0.0f;
    int stringLength = 0;
    char* stringChars = nullptr;
    int elementCount = 0;
    SendMessageArgument* elements = nullptr;
};

struct QueuedSendMessage
{
    char* objectPath = nullptr;
    char* methodName = nullptr;
    SendMessageArgument argument;
};

class SendMessageQueue
{
public:
    Mutex mutex; // recursive
    std::vector<QueuedSendMessage> records;
};

// The one queue, made on the first call (the player loop makes it, on the main thread).
SendMessageQueue& GetSendMessageQueue();

// The builder native callers use: a value tree that QueueSendMessage copies.
class SendMessageValue
{
public:
    static SendMessageValue None(int kind = kSendMessageNone);
    static SendMessageValue Int(int value);
    static SendMessageValue Float(float value);
    static SendMessageValue String(const std::string& bytes); // read by its length: NULs allowed
    static SendMessageValue Array(std::vector<SendMessageValue> elements);

    int kind = kSendMessageNone;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string text;
    std::vector<SendMessageValue> elements;
};

// Appends a record owning copies of the texts and the tree; any thread. Null texts are kept as
// absent (delivered as empty).
void QueueSendMessage(const char* objectPath, const char* methodName, const SendMessageValue& argument);
// The same for an argument node in the queue's own form (copied deeply).
void QueueSendMessage(const char* objectPath, const char* methodName, const SendMessageArgument& argument);

// A deep copy of a tree in the queue's form, and its release.
SendMessageArgument CopySendMessageArgument(const SendMessageArgument& argument);
SendMessageArgument MakeSendMessageArgument(const SendMessageValue& value);
void FreeSendMessageArgument(SendMessageArgument& argument);

// Deliveries after which a pass stops, leaving the rest for the next frame with one warning: a
// method that appends to itself would otherwise never let the pass end.
enum
{
    kSendMessageMaxDeliveriesPerPass = 10000
};

// The delivery pass (main thread, once per frame); defined with the scripting runtime.
void ProcessSendMessageQueue(SendMessageQueue& queue);
