# Helpers that lay out the native tree: one object library per subsystem, one shared libvorel.so,
# one GoogleTest executable per subsystem, Google Benchmark executables that are built but never
# run by ctest.

set(VOREL_PRELUDE ${CMAKE_SOURCE_DIR}/Runtime/Prelude.h)
set_property(GLOBAL PROPERTY VOREL_ENGINE_OBJECTS "")
set_property(GLOBAL PROPERTY VOREL_ENGINE_LIBS "")

# What the sanitizer run of test.sh builds: the executables (and their data) of the tests labelled
# "sanitize", so that the instrumented tree compiles only what those tests run.
add_custom_target(sanitize-tests)
function(vorel_sanitize_depends)
  add_dependencies(sanitize-tests ${ARGN})
endfunction()

# What the ThreadSanitizer run of test.sh builds: the executables of the tests labelled "tsan",
# each made of only its THREADED sources and its support sources (see vorel_add_test).
add_custom_target(tsan-tests)

# Headers are included from the tree root: #include "Runtime/Core/Memory/MemoryManager.h".
function(_vorel_common_target target)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/Generated)
  target_compile_definitions(${target} PRIVATE VOREL_BUILDING_ENGINE=1)
endfunction()

# Every engine object library reuses one precompiled prelude (Runtime/Prelude.h), made once per
# tree by VorelEnginePrelude instead of once per library (about 40 of them, 1-2 s each). GCC takes a
# precompiled header only from a compilation with the same -fpic/-fpie setting and the same
# definitions of the macros the header tests; the only such macro that differs between the
# libraries is _REENTRANT, which the pkg-config flags of the threaded libraries (SDL2, Mono, ...)
# add. glibc ignores it (it only matters without _GNU_SOURCE, which g++ always defines), so every
# engine library and the prelude are compiled with it.
function(_vorel_engine_prelude target)
  if(NOT TARGET VorelEnginePrelude)
    add_library(VorelEnginePrelude OBJECT ${CMAKE_SOURCE_DIR}/Runtime/Prelude.cpp)
    target_compile_options(VorelEnginePrelude PRIVATE -D_REENTRANT)
    target_precompile_headers(VorelEnginePrelude PRIVATE ${VOREL_PRELUDE})
  endif()
  target_compile_options(${target} PRIVATE -D_REENTRANT)
  target_precompile_headers(${target} REUSE_FROM VorelEnginePrelude)
endfunction()

# vorel_add_subsystem(<name> [DIRS dir...] [SOURCES file...] [LIBS lib...] [UNITY_BATCH n])
# Globs *.cpp/*.c in the given folders (default: the calling folder), leaving out Tests/ and
# Benchmarks/, and adds an object library <name> that libvorel.so links in call order.
function(vorel_add_subsystem name)
  cmake_parse_arguments(ARG "" "UNITY_BATCH" "DIRS;SOURCES;LIBS;EXCLUDE" ${ARGN})
  if(NOT ARG_DIRS AND NOT ARG_SOURCES)
    set(ARG_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources ${ARG_SOURCES})
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    foreach(f ${found})
      if(NOT f MATCHES "/(Tests|Benchmarks)/")
        list(APPEND sources ${f})
      endif()
    endforeach()
  endforeach()
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  list(SORT sources)
  add_library(${name} OBJECT ${sources})
  _vorel_common_target(${name})
  _vorel_engine_prelude(${name})
  if(VOREL_UNITY)
    if(NOT ARG_UNITY_BATCH)
      set(ARG_UNITY_BATCH 12)
    endif()
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARG_UNITY_BATCH})
  endif()
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VOREL_ENGINE_OBJECTS ${name})
  set_property(GLOBAL APPEND PROPERTY VOREL_ENGINE_LIBS ${ARG_LIBS})
endfunction()

# Called once from the top level after every subsystem folder has been added.
function(vorel_link_engine)
  get_property(objs GLOBAL PROPERTY VOREL_ENGINE_OBJECTS)
  get_property(libs GLOBAL PROPERTY VOREL_ENGINE_LIBS)
  set(objects "")
  foreach(o ${objs})
    list(APPEND objects $<TARGET_OBJECTS:${o}>)
  endforeach()
  add_library(vorel SHARED ${objects})
  _vorel_common_target(vorel)
  if(libs)
    list(REMOVE_DUPLICATES libs)
  endif()
  target_link_libraries(vorel PUBLIC Threads::Threads ${CMAKE_DL_LIBS} ${libs})
  # Every declared function needs a body: an internal call without one fails the link, by name.
  # Calls between the library's own files bind to their bodies at link time, without a trip
  # through the procedure linkage table (no executable replaces an engine function; data keeps
  # its symbol-table binding, so an executable's copy of an engine variable stays the only one).
  target_link_options(vorel PRIVATE -Wl,-Bsymbolic-functions)
  # Clang links its sanitizer runtimes into executables only: a shared library built with them
  # leaves their symbols to the executable that loads it.
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (VOREL_SANITIZE OR VOREL_TSAN)))
    target_link_options(vorel PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(vorel PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
endfunction()

# Test code is compiled for compile time, without optimisation in every tree: the test bodies and the
# assertion macros expanded thousands of times are most of the trees' compile time, and -O0 compiles
# them about a quarter faster than -O1 (the release tree runs few of them: see test.sh). The engine
# code the tests check keeps its tree's optimisation.
# GCC collects its own garbage once its heap reaches 128 MB, then each time the heap doubles; a test
# batch allocates 0.6-1.2 GB (an engine unity batch stays below 300 MB), and those collections are
# 6-8% of its compile time. Starting at 512 MB leaves the object files byte for byte the same and
# costs 100-250 MB more memory per compiler.
function(_vorel_test_code_options target)
  target_compile_options(${target} PRIVATE -O0)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE --param=ggc-min-heapsize=524288)
  endif()
endfunction()

# Every GoogleTest executable reuses one precompiled test prelude (GoogleTest and the standard
# headers, Tools/TestSupport/TestPrelude.h), made once per tree by VorelTestPrelude, which compiles
# with the test executables' options: a precompiled header is only taken by a compilation whose
# options match the ones it was made with.
function(_vorel_test_prelude target)
  if(NOT TARGET VorelTestPrelude)
    add_executable(VorelTestPrelude ${CMAKE_SOURCE_DIR}/Tools/TestSupport/TestPrelude.cpp)
    _vorel_common_target(VorelTestPrelude)
    _vorel_test_code_options(VorelTestPrelude)
    # The usage requirements of libvorel.so (the defines its libraries add) without linking it.
    target_compile_definitions(VorelTestPrelude PRIVATE $<TARGET_PROPERTY:vorel,INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(VorelTestPrelude PRIVATE $<TARGET_PROPERTY:vorel,INTERFACE_COMPILE_OPTIONS>)
    target_link_libraries(VorelTestPrelude PRIVATE GTest::gtest)
    target_precompile_headers(VorelTestPrelude PRIVATE ${CMAKE_SOURCE_DIR}/Tools/TestSupport/TestPrelude.h)
  endif()
  target_precompile_headers(${target} REUSE_FROM VorelTestPrelude)
endfunction()

# The shared main of the test and benchmark executables (Tools/TestSupport): it brings memory up
# as the player's start-up does, so suites and benchmarks run the production allocators.
function(_vorel_support_main target kind)
  if(NOT TARGET Vorel${kind}Main)
    add_library(Vorel${kind}Main OBJECT ${CMAKE_SOURCE_DIR}/Tools/TestSupport/${kind}Main.cpp)
    _vorel_common_target(Vorel${kind}Main)
    if(kind STREQUAL "Test")
      target_link_libraries(Vorel${kind}Main PRIVATE GTest::gtest)
    else()
      target_link_libraries(Vorel${kind}Main PRIVATE benchmark::benchmark)
    endif()
  endif()
  target_link_libraries(${target} PRIVATE Vorel${kind}Main)
endfunction()

# The sources of a test executable in the ThreadSanitizer tree: the THREADED sources (file names)
# and every support source (a file not named *Tests.cpp), so that tree compiles only the tests it
# runs. A THREADED name that matches no source fails the configuration.
function(_vorel_threaded_sources out_var name threaded_names)
  set(kept "")
  foreach(f ${ARGN})
    if(NOT f MATCHES "Tests\\.cpp$")
      list(APPEND kept ${f})
    endif()
  endforeach()
  foreach(threaded ${threaded_names})
    set(found "")
    foreach(f ${ARGN})
      get_filename_component(file_name ${f} NAME)
      if(file_name STREQUAL threaded)
        set(found ${f})
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "${name}: THREADED source ${threaded} is not among its sources")
    endif()
    list(APPEND kept ${found})
  endforeach()
  set(${out_var} ${kept} PARENT_SCOPE)
endfunction()

# Test sources compile in unity batches (VOREL_UNITY): each test source repeats the headers of the
# code it checks and GoogleTest's, so a batch of them costs far less than its files one by one.
# A batch is a generated source that includes up to VOREL_TEST_UNITY_BATCH consecutive sources;
# batches and the sources left alone keep the order of the source list, so the tests register
# (and run) in the same order as from separate objects. Sources in a batch share a translation
# unit: their file-local names (anonymous namespaces, statics, macros, using-directives) must not
# clash. NO_UNITY names (file names) the sources that compile on their own.
# Sixteen: at -O0 most of a batch's time is code generation, but each batch still parses and
# instantiates its engine and GoogleTest headers once more; one batch of sixteen costs about a tenth
# less than two of eight, in every tree.
set(VOREL_TEST_UNITY_BATCH 16 CACHE STRING "Test sources per unity batch")
function(_vorel_test_batches out_var target no_unity_names)
  if(NOT VOREL_UNITY)
    set(${out_var} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(result "")
  set(batch "")
  set(index 0)
  # The empty entry at the end closes the last batch.
  foreach(f ${ARGN} "")
    set(alone TRUE)
    if(f)
      get_filename_component(f ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      get_filename_component(file_name ${f} NAME)
      if(f MATCHES "\\.cpp$" AND NOT file_name IN_LIST no_unity_names)
        set(alone FALSE)
        list(APPEND batch ${f})
      endif()
    endif()
    list(LENGTH batch count)
    if(count GREATER 0 AND (alone OR count EQUAL VOREL_TEST_UNITY_BATCH))
      set(content "// Generated: sources of ${target} compiled as one translation unit.\n")
      foreach(member ${batch})
        string(APPEND content "#include \"${member}\"\n")
      endforeach()
      set(batch_file ${CMAKE_CURRENT_BINARY_DIR}/TestBatches/${target}_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}" @ONLY)
      list(APPEND result ${batch_file})
      set(batch "")
      math(EXPR index "${index} + 1")
    endif()
    if(alone AND f)
      list(APPEND result ${f})
    endif()
  endforeach()
  foreach(alone ${no_unity_names})
    set(found FALSE)
    foreach(f ${ARGN})
      get_filename_component(file_name ${f} NAME)
      if(file_name STREQUAL alone)
        set(found TRUE)
      endif()
    endforeach()
    # The TSan tree's executables leave out the unthreaded sources.
    if(NOT found AND NOT VOREL_TSAN)
      message(FATAL_ERROR "${target}: NO_UNITY source ${alone} is not among its sources")
    endif()
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# vorel_add_test(<name> SOURCES... [LIBS ...] [LABELS ...] [ENV VAR=VALUE ...] [THREADED file...]
#                [NO_UNITY file...])
# A GoogleTest executable linked to libvorel.so; ctest runs it as one test (its own output names
# every case). Test bodies run under the shared test main unless the sources define main().
# The label "sanitize" runs the test in the ASan + UBSan tree only (the release tree builds it, unless
# VOREL_RELEASE_BUILDS_SANITIZE_TESTS is off, and leaves its run to that tree); "sanitize-and-release" runs it in both, for the tests that must see
# release code: the player's runs, the content builder, the hosted managed runtime.
# THREADED names the sources (file names) with the tests test.sh runs under ThreadSanitizer: they
# label the test "tsan", and the ThreadSanitizer tree builds the executable from them alone.
# The label "waiting" marks a suite that spends most of its run waiting, not computing (loopback
# peers and their time-outs, sound played in real time): test.sh runs those of the ASan + UBSan
# tree beside the others.
function(vorel_add_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS;LABELS;ENV;THREADED;NO_UNITY" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(ARG_THREADED)
    list(APPEND ARG_LABELS tsan)
    if(VOREL_TSAN)
      _vorel_threaded_sources(sources ${name} "${ARG_THREADED}" ${ARG_SOURCES})
    endif()
  endif()
  _vorel_test_batches(sources ${name} "${ARG_NO_UNITY}" ${sources})
  add_executable(${name} ${sources})
  _vorel_common_target(${name})
  _vorel_test_code_options(${name})
  _vorel_test_prelude(${name})
  if(VOREL_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A batch includes its sources as headers, and GCC warns of every fixture in an anonymous
    # namespace that a test class derives from: a warning meant for real headers.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(${name} PRIVATE vorel GTest::gtest ${ARG_LIBS})
  if(NOT ARG_OWN_MAIN)
    _vorel_support_main(${name} Test)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(NOT VOREL_RELEASE_BUILDS_SANITIZE_TESTS AND NOT VOREL_SANITIZE AND NOT VOREL_TSAN AND
     "sanitize" IN_LIST ARG_LABELS AND NOT "sanitize-and-release" IN_LIST ARG_LABELS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES LABELS "native;${ARG_LABELS}")
  vorel_check_tests_built()
  if("sanitize" IN_LIST ARG_LABELS OR "sanitize-and-release" IN_LIST ARG_LABELS)
    vorel_sanitize_depends(${name})
  endif()
  if("tsan" IN_LIST ARG_LABELS)
    add_dependencies(tsan-tests ${name})
  endif()
  if(VOREL_SANITIZE AND NOT "${ARG_ENV}" MATCHES "LP_NUM_THREADS=")
    # Mesa's software rasteriser runs without its worker threads under AddressSanitizer:
    # LeakSanitizer's exit-time thread stop has crashed ("Tracer caught signal 11") beside them.
    list(APPEND ARG_ENV "LP_NUM_THREADS=0")
  endif()
  if(ARG_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
endfunction()

# Every Google Benchmark executable reuses one precompiled benchmark prelude (the engine prelude,
# standard headers and Google Benchmark, Tools/TestSupport/BenchmarkPrelude.h), made once per tree
# by VorelBenchmarkPrelude with the benchmark executables' options: a benchmark source spends about
# two thirds of its compile time parsing headers.
function(_vorel_benchmark_prelude target)
  if(NOT TARGET VorelBenchmarkPrelude)
    add_executable(VorelBenchmarkPrelude ${CMAKE_SOURCE_DIR}/Tools/TestSupport/BenchmarkPrelude.cpp)
    _vorel_common_target(VorelBenchmarkPrelude)
    # The usage requirements of libvorel.so (the defines its libraries add) without linking it.
    target_compile_definitions(VorelBenchmarkPrelude PRIVATE $<TARGET_PROPERTY:vorel,INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(VorelBenchmarkPrelude PRIVATE $<TARGET_PROPERTY:vorel,INTERFACE_COMPILE_OPTIONS>)
    target_link_libraries(VorelBenchmarkPrelude PRIVATE benchmark::benchmark)
    target_precompile_headers(VorelBenchmarkPrelude PRIVATE ${CMAKE_SOURCE_DIR}/Tools/TestSupport/BenchmarkPrelude.h)
  endif()
  target_precompile_headers(${target} REUSE_FROM VorelBenchmarkPrelude)
endfunction()

# vorel_add_benchmark(<name> SOURCES... [LIBS ...]): built with the tree, run by hand, under the
# shared benchmark main. Trees configured with VOREL_BENCHMARKS=OFF have no such target, so a
# caller that adds to it guards with if(TARGET <name>).
function(vorel_add_benchmark name)
  if(NOT VOREL_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _vorel_common_target(${name})
  target_link_libraries(${name} PRIVATE vorel benchmark::benchmark ${ARG_LIBS})
  _vorel_benchmark_prelude(${name})
  _vorel_support_main(${name} Benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Each tree builds only some of the tests it declares: the release tree of test.sh leaves out the
# tests labelled "sanitize" (VOREL_RELEASE_BUILDS_SANITIZE_TESTS off), the ASan + UBSan tree builds
# only those labelled "sanitize" or "sanitize-and-release", the ThreadSanitizer tree only those
# labelled "tsan". The others are disabled, so that a plain ctest in any tree runs what the tree
# built and reports the rest as "Not Run (Disabled)" instead of failing to find them. A test that
# sets up a fixture stays: ctest runs it for the tests that require it. The test functions below
# call vorel_check_tests_built; a directory that declares tests with add_test alone calls it
# itself. The check runs once, when the directory is done, so it sees labels set after add_test
# (test properties can be read only in the directory that declared the test).
function(vorel_check_tests_built)
  get_property(deferred DIRECTORY PROPERTY VOREL_TESTS_CHECK_DEFERRED)
  if(NOT deferred)
    set_property(DIRECTORY PROPERTY VOREL_TESTS_CHECK_DEFERRED TRUE)
    cmake_language(DEFER CALL _vorel_disable_unbuilt_tests)
  endif()
endfunction()

function(_vorel_disable_unbuilt_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test ${tests})
    get_test_property(${test} FIXTURES_SETUP setup)
    if(setup)
      continue()
    endif()
    get_test_property(${test} LABELS labels)
    if(NOT labels)
      set(labels "")
    endif()
    set(built TRUE)
    if(VOREL_SANITIZE)
      if(NOT "sanitize" IN_LIST labels AND NOT "sanitize-and-release" IN_LIST labels)
        set(built FALSE)
      endif()
    elseif(VOREL_TSAN)
      if(NOT "tsan" IN_LIST labels)
        set(built FALSE)
      endif()
    elseif(NOT VOREL_RELEASE_BUILDS_SANITIZE_TESTS)
      if("sanitize" IN_LIST labels AND NOT "sanitize-and-release" IN_LIST labels)
        set(built FALSE)
      endif()
    endif()
    if(NOT built)
      set_tests_properties(${test} PROPERTIES DISABLED TRUE)
    endif()
  endforeach()
endfunction()
