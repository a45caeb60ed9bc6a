#pragma once

// What the test script's OnGUI saw of the GUI state (VorelTests.GUICalls::RecordPass).

struct ObjectGUIState;

struct GUIPassRecord
{
    int calls = 0;
    int depth = -1;
    bool coloursWhite = false;
    ObjectGUIState* objectState = nullptr;
    int onGUIDepth = -1;
    int pushLevels = 0; // clip levels the call pushes (and leaves) before returning
};

GUIPassRecord& GetGUIPassRecord();
