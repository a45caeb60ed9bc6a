#pragma once

#include "Platform/PhysicsKit/NxFoundation.h"

// A byte stream the user implements: cooking stores into one, mesh creation reads from one.
// Values are copied in the machine's byte order. A read that cannot be satisfied answers zeros
// and sets the failure flag; mesh creation checks its counts against bytesLeft before reading.
class NxStream
{
public:
    virtual ~NxStream() {}
    virtual NxU8 readByte() const = 0;
    virtual NxU16 readWord() const = 0;
    virtual NxU32 readDword() const = 0;
    virtual NxF32 readFloat() const = 0;
    virtual NxF64 readDouble() const = 0;
    virtual void readBuffer(void* buffer, NxU32 size) const = 0;
    virtual NxStream& storeByte(NxU8 b) = 0;
    virtual NxStream& storeWord(NxU16 w) = 0;
    virtual NxStream& storeDword(NxU32 d) = 0;
    virtual NxStream& storeFloat(NxF32 f) = 0;
    virtual NxStream& storeDouble(NxF64 f) = 0;
    virtual NxStream& storeBuffer(const void* buffer, NxU32 size) = 0;
    // The bytes a reader may still take (the largest value when the stream cannot tell).
    virtual size_t bytesLeft() const { return SIZE_MAX; }
    // Whether a read ran past the end since the stream was made.
    virtual bool readFailed() const { return false; }
};
