# Compiler, linker and cache settings shared by every native target.

find_program(VOREL_CCACHE ccache)
if(VOREL_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VOREL_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VOREL_CCACHE})
endif()

# lld links libvorel.so and the test executables several times faster than bfd.
find_program(VOREL_LLD ld.lld)
if(VOREL_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter -fno-strict-aliasing)

# libvorel.so is one library: calls inside it need not go through its symbol table, so small
# functions of one file can be inlined into another's callers within the library.
add_compile_options(-fno-semantic-interposition)

# Release stays without debug info: CI builds on two cores and debug info doubles the link time.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")

if(VOREL_SANITIZE AND VOREL_TSAN)
  message(FATAL_ERROR "VOREL_SANITIZE and VOREL_TSAN cannot be combined")
endif()

# The sanitizer trees compile the engine at -O1: the instrumentation multiplies the optimiser's work
# (an engine unity batch takes about 20 s under ASan + UBSan at -O2, 11 s at -O1), and -O1 is the
# level the sanitizers are meant to run at. The sanitizer options themselves are unchanged.
if(VOREL_SANITIZE OR VOREL_TSAN)
  set(CMAKE_CXX_FLAGS_RELEASE "-O1 -DNDEBUG")
  set(CMAKE_C_FLAGS_RELEASE "-O1 -DNDEBUG")
endif()

if(VOREL_SANITIZE)
  # float-cast-overflow is not part of GCC's undefined set; loaders truncate parsed numbers to integers.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # The raw-call guard (Runtime/Core/Threads/RawCallGuard.h) is on, as in debug builds: the hosted
  # script tests of this tree run with it, and its death tests run here.
  add_compile_definitions(VOREL_SANITIZER_BUILD=1 VOREL_RAW_CALL_GUARD=1)
endif()

if(VOREL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(VOREL_SANITIZER_BUILD=1)
endif()

find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
if(VOREL_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
