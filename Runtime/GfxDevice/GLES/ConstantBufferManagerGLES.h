#pragma once

// GL uniform buffers behind GLSL uniform blocks (used when the device runs with uniform buffers):
// one buffer per (property, size), a CPU copy uploaded whole when it changed, and the GL buffer
// last bound at each of 16 binding points. GPU memory is recorded under tag 0xB. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

class ConstantBufferManagerGLES
{
public:
    enum { kBindingSlots = 16 };

    struct Buffer
    {
        int propertyID;
        int size;           // bytes; the key's second half
        uint8_t* data;      // CPU copy, zero-filled at creation
        unsigned glBuffer;
        int16_t bindIndex;  // -1 = not bound to a binding point
        bool dirty;
    };

    ConstantBufferManagerGLES();
    ~ConstantBufferManagerGLES();
    ConstantBufferManagerGLES(const ConstantBufferManagerGLES&) = delete;
    ConstantBufferManagerGLES& operator=(const ConstantBufferManagerGLES&) = delete;

    // Forgets the binding slots, frees every copy, unregisters and deletes every GL buffer (only
    // forgets them while the names of a lost context are being forgotten).
    void Clear();
    // Adds a buffer for (property, size) unless one exists.
    void Create(int propertyID, int size);
    // The buffer's index or -1; a binding index of 0 or more is stored on the found buffer.
    int Find(int propertyID, int bindIndex, int size);
    void ResetBindings();
    // Copies value in; marks the buffer dirty only when the bytes differ.
    void SetValue(int buffer, int offset, const void* value, int size);
    // Uploads dirty buffers and binds those with a binding index that the slot does not hold.
    void Commit();

    int GetBufferCount() const { return (int)m_Buffers.size(); }
    const Buffer& GetBuffer(int i) const { return m_Buffers[(size_t)i]; }
    unsigned GetBindingSlot(int i) const { return m_BindingSlots[i]; }
    // Other code bound buffer at binding point i (0: cleared it).
    void NoteBindingSlot(int i, unsigned buffer)
    {
        if (i >= 0 && i < kBindingSlots)
            m_BindingSlots[i] = buffer;
    }

private:
    std::vector<Buffer> m_Buffers;
    unsigned m_BindingSlots[kBindingSlots];
};
