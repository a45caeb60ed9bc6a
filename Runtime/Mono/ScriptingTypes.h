#pragma once

// The runtime's handle types, declared without its headers: those stay inside the .cpp files
// that call the embedding interface. The names match the runtime's own typedefs.

#include <cstdint>

typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoArray MonoArray;
typedef struct _MonoException MonoException;
typedef struct _MonoClass MonoClass;
typedef struct _MonoClassField MonoClassField;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoImage MonoImage;
typedef struct _MonoAssembly MonoAssembly;
typedef struct _MonoDomain MonoDomain;
typedef struct MonoVTable MonoVTable;
typedef struct _MonoThread MonoThread;
typedef struct _MonoType MonoType;
typedef struct _MonoReflectionType MonoReflectionType;
typedef uint8_t MonoBoolean;

typedef MonoObject* ScriptingObjectPtr;
typedef MonoString* ScriptingStringPtr;
typedef MonoArray* ScriptingArrayPtr;
typedef MonoException* ScriptingExceptionPtr;
typedef MonoClass* ScriptingClassPtr;
typedef MonoClassField* ScriptingFieldPtr;
typedef MonoType* ScriptingTypePtr;
typedef MonoReflectionType* ScriptingSystemTypeObjectPtr;
typedef uint32_t ScriptingGCHandle;
