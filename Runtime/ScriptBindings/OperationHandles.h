#pragma once

// The managed requests of the loading thread's operations (AsyncOperation and its subclasses)
// hold the native operation in their m_Ptr field.

#include <mono/metadata/object.h>

class AsyncOperation;

// The operation a managed request holds; null for a null request.
AsyncOperation* OperationOfHandle(MonoObject* handle);
// A managed request of the common scripting class that takes over the caller's reference (its
// finalizer releases it); null for a null operation, and when the class or its field is missing
// (the reference is released then).
MonoObject* WrapOperationInHandle(AsyncOperation* operation, int commonClass);
