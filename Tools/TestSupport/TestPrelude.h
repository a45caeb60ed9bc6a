// Precompiled prelude of every GoogleTest executable: the engine prelude, the standard headers
// test sources use most, and GoogleTest. Engine headers stay out, so a header change rebuilds
// only the tests that include it.
#pragma once

#include "Runtime/Prelude.h"

#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_map>

#include <gtest/gtest.h>
