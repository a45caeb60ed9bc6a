#pragma once

// The table of the engine's built-in objects (error shader, GUI shaders, default font, primitive
// meshes, default skin, engine scripts), found by (name, class ID). Each entry holds the instance
// ID the persistent manager gives to the object's place in the built-in resources file; the
// object is read from that file on its first lookup. The start-up callbacks create the manager
// (RegisterBuiltinResourceCallbacks), graphics start-up fills the table once
// (InitializeBuiltinResources); before that every lookup answers null. Main thread only.

#include <string>
#include <vector>

class Object;

class BuiltinResourceManager
{
public:
    struct Resource
    {
        const char* name;  // compared case-sensitively (strcmp)
        int classID;
        int localID;       // the object's identifier inside the built-in resources file
        int instanceID;
    };

    // Appends one entry: the class ID of the class name, the instance ID of (file path, local ID).
    int RegisterResource(int localID, const char* name, const char* className);
    // The object of the exact (name, class ID) entry when it loads and derives from the class;
    // null and nothing logged without such an entry; null and an error when the entry's object is
    // missing or of an unrelated class. No allocation unless the object must be loaded.
    Object* GetResource(int classID, const char* name, bool logMissing = true);

    // Registers every built-in row and sorts the table by (name, class ID); once.
    void InitializeResources();
    bool IsInitialized() const { return m_Initialized; }
    const std::vector<Resource>& GetResources() const { return m_Resources; }
    // "Library/vorel default resources" once initialised, else empty.
    const std::string& GetResourcePath() const { return m_ResourcePath; }

private:
    std::vector<Resource> m_Resources;
    std::string m_ResourcePath;
    bool m_Initialized = false;
};

// Null outside the start-up and shut-down callbacks' lifetime.
BuiltinResourceManager* GetBuiltinResourceManagerPtr();
BuiltinResourceManager& GetBuiltinResourceManager();
// Adds the creation and release of the manager to the start-up callbacks; call before
// RunStaticInitCallbacks (later calls do nothing).
void RegisterBuiltinResourceCallbacks();
// Called by graphics start-up.
void InitializeBuiltinResources();

// The lookup every caller uses: null without a manager or before graphics start-up.
Object* FindBuiltinResource(int classID, const char* name);
// The same without the error for an entry whose object is missing (features that go without
// their built-in object silently).
Object* FindOptionalBuiltinResource(int classID, const char* name);
template<class T>
T* GetBuiltinResource(const char* name)
{
    return static_cast<T*>(FindBuiltinResource(T::kClassID, name));
}

// The persistent-manager path of the built-in resources file.
extern const char kBuiltinResourcesPath[];
