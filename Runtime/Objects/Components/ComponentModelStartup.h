#pragma once

// The component rules' share of the object model's start-up and shut-down callbacks: the rule
// tables' storage and the full form of DestroyObjectImmediate. Main thread only.

void CreateComponentModelTables();
void DestroyComponentModelTables();
