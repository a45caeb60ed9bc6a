// Constants shared by the math records and every caller that compares floats.
// kMathEpsilon is the engine-wide tolerance: pass it wherever an operation takes a tolerance.
#pragma once

constexpr float kMathEpsilon = 0.00001f;
constexpr float kPI = 3.14159265358979323846f;
constexpr float kTwoPI = 6.28318530717958647692f;
constexpr float kDeg2Rad = kPI / 180.0f;
constexpr float kRad2Deg = 180.0f / kPI;
