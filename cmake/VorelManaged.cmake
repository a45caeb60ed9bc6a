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
  set_tests_properties(${name} PROPERTIES LABELS "managed;${ARG_LABELS}")
  if(ARG_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
endfunction()
