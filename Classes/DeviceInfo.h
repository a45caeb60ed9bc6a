#pragma once

// Physical memory of the device in megabytes; 0 when it cannot be determined.
int GetPhysicalMemoryMB();
