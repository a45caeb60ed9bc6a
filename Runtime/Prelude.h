// Precompiled prelude of every engine object library: the standard headers that most engine
// sources include. Third-party headers (Mono, GL, zlib, ...) never go here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <climits>
#include <cfloat>
#include <new>
#include <atomic>
#include <algorithm>
#include <limits>
#include <utility>
#include <type_traits>
#include <string>
#include <vector>
