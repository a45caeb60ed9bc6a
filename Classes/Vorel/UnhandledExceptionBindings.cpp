// The native end of VorelEngine.UnhandledExceptionHandler: an unhandled script exception on the
// main thread ends the process through the platform's crash trap, so the crash report records
// it; on another thread the call returns and the runtime ends the process its own way.

#if VOREL_HAS_SCRIPTING
#include "Classes/VorelMain.h"
#include "Runtime/Core/Threads/Thread.h"

#include "ICallPrototypes.gen.h"

void ICall_VorelEngine_UnhandledExceptionHandler_NativeUnhandledExceptionHandler()
{
    if (Thread::CurrentThreadIsMainThread())
        TrapOnUnhandledException();
}
#endif
