// The object the engine prelude (Prelude.h) is precompiled for: it compiles with the options of the
// engine's object libraries, so each of them reuses its precompiled header. It is linked nowhere.
