#pragma once

// Brings the engine up for the scripting tests and the test host: object model, scripting hooks,
// the runtime on the test Data folder's "Managed", both internal-call tables, and a MonoManager
// made in code with "VorelEngine.dll", a reserved entry and the test script assembly.

#include <string>

class MonoManager;
class Object;

// Called by the test script's font callback (VorelTests.FontRebuildCalls) with its font; null does
// nothing.
extern void (*g_TestFontReentry)(Object* font);

void RegisterTestInternalCallTable();

std::string GetScriptingTestDataFolder();
// Writes a serialized file at path holding one Transform under local ID 1 (the object is made
// for the write and deleted again).
bool WriteOneTransformFile(const std::string& path);
// Starts everything; with loadAssemblies the manager's first AfterLoad runs too.
MonoManager* StartScriptingForTests(bool loadAssemblies);
void StopScriptingForTests();
