# Build conventions shared by every folder.
#
#   tuvora_portable_library(name SOURCES ...)   platform-free code: no windows.h;
#                                               built for Windows and natively.
#   tuvora_warnings(target)                     -Wall -Wextra -Wshadow, kept clean.
#   tuvora_test(name SOURCES ... [LIBS ...] [PORTABLE] [LOCK res ...])
#                                               a GoogleTest executable, one ctest
#                                               entry; PORTABLE tests also run
#                                               natively; LOCK serialises tests that
#                                               share registry keys or folders.
#   tuvora_fuzz(name SOURCES ... [LIBS ...] CORPUS dir [SEEDS dir ...])
#                                               a libFuzzer target (native only);
#                                               ctest replays its corpus and the
#                                               SEEDS folders (data kept outside
#                                               the tree); LIBS and what they link
#                                               get coverage too.
#   tuvora_win32_program(name SOURCES ... [LIBS ...] DESCRIPTION text [CONSOLE])
#   tuvora_win32_library(name SOURCES ... [LIBS ...] DESCRIPTION text [DEF file])
#                                               deliverables with version resources.
#   tuvora_write_target_edges(file)             the dependencies between the tree's targets,
#                                               for the layering test.

set(TUVORA_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(TUVORA_SOURCE_DIR ${TUVORA_SOURCE_DIR} ABSOLUTE)

# Real data no one here wrote: the shared fixtures beside the checkout (CI), or the machine's.
if(EXISTS ${TUVORA_SOURCE_DIR}/../shared/fixtures)
  get_filename_component(_tuvora_fixtures ${TUVORA_SOURCE_DIR}/../shared/fixtures ABSOLUTE)
else()
  set(_tuvora_fixtures /work/shared/fixtures)
endif()
set(TUVORA_FIXTURES_DIR ${_tuvora_fixtures} CACHE PATH "the shared real-data fixtures")

# ASan and UBSan as every sanitized native binary gets them. No report is only
# printed: each one ends its program with a failure, so it fails its test or
# its corpus replay.
set(TUVORA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

function(tuvora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
  if(TUVORA_SANITIZE AND NOT WIN32)
    target_compile_options(${target} PRIVATE ${TUVORA_SANITIZER_FLAGS})
    target_link_options(${target} PRIVATE ${TUVORA_SANITIZER_FLAGS})
  endif()
  if(WIN32)
    # Unicode Win32 calls everywhere; ANSI only where a file format asks for it.
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                                 _WIN32_WINNT=0x0601 WINVER=0x0601)
  endif()
endfunction()

function(tuvora_portable_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${TUVORA_SOURCE_DIR})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
  tuvora_warnings(${name})
endfunction()

macro(tuvora_add_googletest)
  if(NOT TARGET gtest)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
      message(FATAL_ERROR "GoogleTest sources missing: install Debian's googletest package")
    endif()
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(TUVORA_SANITIZE AND NOT WIN32)
      foreach(t gtest gtest_main gmock gmock_main)
        target_compile_options(${t} PRIVATE ${TUVORA_SANITIZER_FLAGS})
      endforeach()
    endif()
  endif()
endmacro()

function(tuvora_test name)
  cmake_parse_arguments(ARG "PORTABLE" "" "SOURCES;LIBS;LOCK" ${ARGN})
  if(NOT WIN32 AND NOT ARG_PORTABLE)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} gmock gtest_main)
  target_include_directories(${name} PRIVATE ${TUVORA_SOURCE_DIR})
  # Every test finds the shared fixtures the same way.
  target_compile_definitions(${name} PRIVATE TUVORA_FIXTURES_DIR="${TUVORA_FIXTURES_DIR}")
  tuvora_warnings(${name})
  set_target_properties(${name} PROPERTIES TUVORA_TEST ON)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "TUVORA_SOURCE_DIR=${TUVORA_SOURCE_DIR};TUVORA_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_LOCK}")
  endif()
endfunction()

# Coverage instrumentation for libFuzzer on a library a fuzz target links, and on every
# library that one links in turn: without it only the harness file would give the fuzzer
# feedback. The sanitizer runtimes every native binary links supply the coverage callbacks
# to the tests that link the same libraries.
function(tuvora_fuzz_instrument library)
  if(NOT TARGET ${library})
    return()
  endif()
  get_target_property(aliased ${library} ALIASED_TARGET)
  if(aliased)
    set(library ${aliased})
  endif()
  get_target_property(type ${library} TYPE)
  get_target_property(done ${library} TUVORA_FUZZ_INSTRUMENTED)
  if(done OR NOT type MATCHES "^(STATIC|OBJECT)_LIBRARY$")
    return()
  endif()
  set_target_properties(${library} PROPERTIES TUVORA_FUZZ_INSTRUMENTED ON)
  set_property(GLOBAL APPEND PROPERTY TUVORA_FUZZ_LIBRARIES ${library})
  target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
  get_target_property(links ${library} LINK_LIBRARIES)
  foreach(link IN LISTS links)
    tuvora_fuzz_instrument(${link})
  endforeach()
endfunction()

function(tuvora_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(WIN32 OR NOT TUVORA_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  foreach(library IN LISTS ARG_LIBS)
    tuvora_fuzz_instrument(${library})
  endforeach()
  target_include_directories(${name} PRIVATE ${TUVORA_SOURCE_DIR})
  tuvora_warnings(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${TUVORA_SANITIZER_FLAGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer ${TUVORA_SANITIZER_FLAGS})
  # Replaying the committed corpus (and the regression inputs beside it) is a test. What
  # libFuzzer writes of a failing input lands in the build tree, never in the sources.
  set(artifacts ${CMAKE_BINARY_DIR}/fuzz-artifacts/${name})
  file(MAKE_DIRECTORY ${artifacts})
  add_test(NAME ${name}_replay COMMAND ${name} -runs=0 -artifact_prefix=${artifacts}/ ${ARG_CORPUS} ${ARG_SEEDS})
  # tools/fuzz.sh starts a long run from the seed folders too.
  string(REPLACE ";" "\n" seeds "${ARG_SEEDS}")
  file(WRITE ${artifacts}/seed-folders "${seeds}")
endfunction()

# Version resource for a deliverable, from one template.
function(tuvora_version_resource target description original_name)
  set(TUVORA_FILE_DESCRIPTION "${description}")
  set(TUVORA_ORIGINAL_FILENAME "${original_name}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${TUVORA_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

function(tuvora_win32_program name)
  cmake_parse_arguments(ARG "CONSOLE" "DESCRIPTION" "SOURCES;LIBS" ${ARGN})
  if(ARG_CONSOLE)
    add_executable(${name} ${ARG_SOURCES})
  else()
    add_executable(${name} WIN32 ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -municode)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${TUVORA_SOURCE_DIR})
  tuvora_warnings(${name})
  tuvora_version_resource(${name} "${ARG_DESCRIPTION}" "${name}.exe")
endfunction()

function(tuvora_win32_library name)
  cmake_parse_arguments(ARG "" "DESCRIPTION;DEF;SUFFIX" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "")
  if(ARG_SUFFIX)
    set_target_properties(${name} PROPERTIES SUFFIX "${ARG_SUFFIX}")
  endif()
  if(ARG_DEF)
    target_sources(${name} PRIVATE ${ARG_DEF})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${TUVORA_SOURCE_DIR})
  tuvora_warnings(${name})
  get_target_property(suffix ${name} SUFFIX)
  if(NOT suffix)
    set(suffix ".dll")
  endif()
  tuvora_version_resource(${name} "${ARG_DESCRIPTION}" "${name}${suffix}")
endfunction()

# Programs and libraries that make up the installed program folder.
set_property(GLOBAL PROPERTY TUVORA_DIST_TARGETS "")
function(tuvora_ship)
  set_property(GLOBAL APPEND PROPERTY TUVORA_DIST_TARGETS ${ARGN})
endfunction()

# A file copied into the program folder: tuvora_ship_file(source relative-destination).
set_property(GLOBAL PROPERTY TUVORA_DIST_FILES "")
function(tuvora_ship_file src dst)
  set_property(GLOBAL APPEND PROPERTY TUVORA_DIST_FILES "${src}|${dst}")
endfunction()

# Windows test executables run under Wine in a private prefix of the build tree,
# with the null graphics driver (real windows, no X server).
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(TUVORA_TEST_PREFIX ${CMAKE_BINARY_DIR}/test-prefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TUVORA_SOURCE_DIR}/tools/wine-exec.sh;${TUVORA_TEST_PREFIX})
endif()

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt,
# in name order, so parts can land without editing their parent's list.
function(tuvora_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Every dependency of a target of the tree on another target of the tree (what it links and
# what it was made to wait for), one line each, for the layering test (tools/layering/):
#   test|code <target's folder> <target> <dependency's folder> <dependency>
# with the folders relative to the tree; a test is what tuvora_test made. Targets of the
# tree's root (the program folder) and outside it (GoogleTest) are left out.
set(TUVORA_TARGET_EDGES ${CMAKE_BINARY_DIR}/layering/target-edges.txt)
function(tuvora_folder_of target out)
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(target ${aliased})
  endif()
  get_target_property(imported ${target} IMPORTED)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH relative ${TUVORA_SOURCE_DIR} "${dir}")
  if(imported OR relative STREQUAL "" OR relative MATCHES "^\\.\\.")
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} ${relative} PARENT_SCOPE)
  endif()
endfunction()

function(tuvora_write_target_edges out)
  set(lines "")
  set(dirs ${TUVORA_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      tuvora_folder_of(${target} folder)
      if(NOT folder)
        continue()
      endif()
      get_target_property(test ${target} TUVORA_TEST)
      set(kind code)
      if(test)
        set(kind test)
      endif()
      get_target_property(type ${target} TYPE)
      set(dependencies "")
      foreach(property INTERFACE_LINK_LIBRARIES LINK_LIBRARIES MANUALLY_ADDED_DEPENDENCIES)
        if(property STREQUAL "LINK_LIBRARIES" AND type STREQUAL "INTERFACE_LIBRARY")
          continue()
        endif()
        get_target_property(named ${target} ${property})
        if(named)
          list(APPEND dependencies ${named})
        endif()
      endforeach()
      list(REMOVE_DUPLICATES dependencies)
      foreach(dependency IN LISTS dependencies)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dependency "${dependency}")
        if(NOT TARGET "${dependency}")
          continue()
        endif()
        tuvora_folder_of(${dependency} dependency_folder)
        if(dependency_folder)
          string(APPEND lines "${kind} ${folder} ${target} ${dependency_folder} ${dependency}\n")
        endif()
      endforeach()
    endforeach()
  endwhile()
  file(WRITE ${out} "${lines}")
endfunction()
