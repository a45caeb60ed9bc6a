# Managed assemblies, compiled with mcs into ${VOREL_MANAGED_DIR}, and their NUnit 2.6 tests.

if(NOT VOREL_MANAGED)
  return()
endif()

find_program(VOREL_MCS mcs REQUIRED)
find_program(VOREL_MONO mono REQUIRED)
find_program(VOREL_NUNIT_CONSOLE nunit-console REQUIRED)
find_file(VOREL_NUNIT_FRAMEWORK nunit.framework.dll
  PATHS /usr/lib/cli/nunit.framework-2.6.3 /usr/lib/cli/nunit.framework-2.6 /usr/lib/nunit
  NO_DEFAULT_PATH REQUIRED)

set(VOREL_MANAGED_DIR ${CMAKE_BINARY_DIR}/Managed)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/TestResults)
file(MAKE_DIRECTORY ${VOREL_MANAGED_DIR})

# vorel_add_assembly(<name> [EXE] DIRS dir... [SOURCES file...] [REFERENCES ref...]
#                    [DEFINES sym...] [UNSAFE])
# <name>.dll (or .exe) is compiled from every *.cs below DIRS. A reference is another assembly
# added here (by target name), a system assembly ("System.Xml") or a full path to a dll.
# The assembly is built with debug symbols so that stack traces carry file and line.
function(vorel_add_assembly name)
  cmake_parse_arguments(ARG "EXE;UNSAFE" "" "DIRS;SOURCES;REFERENCES;DEFINES;EXCLUDE" ${ARGN})
  set(sources ${ARG_SOURCES})
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cs)
    list(APPEND sources ${found})
  endforeach()
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  list(SORT sources)
  if(ARG_EXE)
    set(out ${VOREL_MANAGED_DIR}/${name}.exe)
    set(kind exe)
  else()
    set(out ${VOREL_MANAGED_DIR}/${name}.dll)
    set(kind library)
  endif()
  set(flags -nologo -debug -optimize+ -warnaserror+ -nowarn:1591 -target:${kind} -sdk:4.5 -out:${out})
  if(ARG_UNSAFE)
    list(APPEND flags -unsafe)
  endif()
  foreach(d ${ARG_DEFINES})
    list(APPEND flags -define:${d})
  endforeach()
  set(deps "")
  foreach(ref ${ARG_REFERENCES})
    if(TARGET ${ref})
      get_target_property(refpath ${ref} VOREL_ASSEMBLY_PATH)
      list(APPEND flags -r:${refpath})
      list(APPEND deps ${ref} ${refpath})
    elseif(IS_ABSOLUTE ${ref})
      list(APPEND flags -r:${ref})
      list(APPEND deps ${ref})
    else()
      list(APPEND flags -r:${ref}.dll)
    endif()
  endforeach()
  # The source list goes through a response file: mcs command lines grow past the shell limit.
  set(rsp ${CMAKE_CURRENT_BINARY_DIR}/${name}.sources.rsp)
  string(REPLACE ";" "\n" rsp_text "${sources}")
  file(GENERATE OUTPUT ${rsp} CONTENT "${rsp_text}\n")
  add_custom_command(OUTPUT ${out}
    COMMAND ${VOREL_MCS} ${flags} @${rsp}
    DEPENDS ${sources} ${deps} ${rsp}
    COMMENT "Compiling managed assembly ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${out})
  set_target_properties(${name} PROPERTIES VOREL_ASSEMBLY_PATH ${out})
endfunction()

# vorel_add_nunit_test(<name> ASSEMBLY <target> [ENV VAR=VALUE ...] [LABELS ...])
# Runs the test assembly under nunit-console as one ctest test.
function(vorel_add_nunit_test name)
  cmake_parse_arguments(ARG "" "ASSEMBLY" "ENV;LABELS;ARGS" ${ARGN})
  get_target_property(dll ${ARG_ASSEMBLY} VOREL_ASSEMBLY_PATH)
  add_test(NAME ${name}
    COMMAND ${VOREL_NUNIT_CONSOLE} -nologo -labels -noshadow -xml=${CMAKE_BINARY_DIR}/TestResults/${name}.xml ${ARG_ARGS} ${dll}
    WORKING_DIRECTORY ${VOREL_MANAGED_DIR})
  vorel_check_tests_built()
  set_tests_properties(${name} PROPERTIES LABELS "managed;${ARG_LABELS}")
  if(ARG_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
endfunction()

# vorel_generate_icalls(<target> FUNCTION <name> ASSEMBLIES <assembly target>... [HEADERS <include>...]
#                       [OUTPUT_DIR <dir>])
# Runs Tools/ICallGen over the built assemblies: the prototypes of the native bodies, the table
# <name>() that registers every internal call through a thunk, the manifest and the shared-record
# rows. <target> compiles the table and sees the prototypes.
function(vorel_generate_icalls target)
  cmake_parse_arguments(ARG "" "FUNCTION;OUTPUT_DIR" "ASSEMBLIES;HEADERS" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${CMAKE_BINARY_DIR}/Generated/ICalls/${target})
  endif()
  get_target_property(generator ICallGen VOREL_ASSEMBLY_PATH)
  set(paths "")
  set(deps ICallGen ${generator})
  foreach(assembly ${ARG_ASSEMBLIES})
    get_target_property(path ${assembly} VOREL_ASSEMBLY_PATH)
    list(APPEND paths ${path})
    list(APPEND deps ${assembly} ${path})
  endforeach()
  set(header_args "")
  foreach(h ${ARG_HEADERS})
    list(APPEND header_args -header ${h})
  endforeach()
  set(outputs ${ARG_OUTPUT_DIR}/ICallPrototypes.gen.h ${ARG_OUTPUT_DIR}/ICallTable.gen.cpp
              ${ARG_OUTPUT_DIR}/ICallManifest.gen.txt ${ARG_OUTPUT_DIR}/ICallRecords.gen.inc)
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${VOREL_MONO} ${generator} -out ${ARG_OUTPUT_DIR} -function ${ARG_FUNCTION} ${header_args}
            -r ${VOREL_MANAGED_DIR} -r ${CMAKE_BINARY_DIR}/Managed ${paths}
    DEPENDS ${deps}
    COMMENT "Generating the internal-call table ${ARG_FUNCTION}"
    VERBATIM)
  add_custom_target(${target}_icalls DEPENDS ${outputs})
  add_dependencies(${target} ${target}_icalls)
  target_sources(${target} PRIVATE ${ARG_OUTPUT_DIR}/ICallTable.gen.cpp)
  set_source_files_properties(${ARG_OUTPUT_DIR}/ICallTable.gen.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
                              SKIP_PRECOMPILE_HEADERS ON)
  # The table's thousands of thunks only forward a call inside a try block; under ASan + UBSan the
  # optimiser spends a quarter of a minute on their handlers (31 s at -O1, 8 s at -O0, the same
  # instrumentation), and a thunk adds nothing worth optimising to a sanitized test's run.
  if(VOREL_SANITIZE)
    set_property(SOURCE ${ARG_OUTPUT_DIR}/ICallTable.gen.cpp APPEND PROPERTY COMPILE_OPTIONS -O0)
  endif()
  target_include_directories(${target} PRIVATE ${ARG_OUTPUT_DIR})
  set_property(TARGET ${target} PROPERTY VOREL_ICALL_DIR ${ARG_OUTPUT_DIR})
endfunction()

# vorel_add_hosted_nunit_test(<name> ASSEMBLY <target> [DATA <folder>] [DEVICE es2|es3] [ARGS <nunit options>...])
# Runs the assembly's NUnit tests inside vorel_test_host (engine up, internal calls registered);
# with DEVICE on the real GL ES device of that level (Mesa's software rasterizer) instead of the
# recording device.
function(vorel_add_hosted_nunit_test name)
  cmake_parse_arguments(ARG "" "ASSEMBLY;DATA;DEVICE" "ARGS" ${ARGN})
  get_target_property(dll ${ARG_ASSEMBLY} VOREL_ASSEMBLY_PATH)
  get_filename_component(dll_name ${dll} NAME)
  if(ARG_DATA)
    set(dll ${ARG_DATA}/Managed/${dll_name})
  endif()
  set(device_args "")
  # Each suite keeps its saves, preferences and caches in a folder of the build: a suite that sets
  # the quality level or a preference never reaches another suite or a player run beside it.
  set(home ${CMAKE_BINARY_DIR}/TestHomes/${name})
  set(environment "XDG_DATA_HOME=${home}/data" "XDG_STATE_HOME=${home}/state" "XDG_CACHE_HOME=${home}/cache"
                  "XDG_CONFIG_HOME=${home}/config")
  set(labels "managed")
  if(ARG_DEVICE)
    set(device_args --device ${ARG_DEVICE})
    list(APPEND environment "LIBGL_ALWAYS_SOFTWARE=1")
    list(APPEND labels "rendering")
  endif()
  add_test(NAME ${name}
    COMMAND vorel_test_host ${device_args} ${dll} ${CMAKE_BINARY_DIR}/TestResults/${name}.xml ${ARG_ARGS}
    WORKING_DIRECTORY ${VOREL_MANAGED_DIR})
  vorel_check_tests_built()
  if(ARG_DATA)
    list(APPEND environment "VOREL_SCRIPTING_TEST_DATA=${ARG_DATA}")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
endfunction()
