# GoogleTest for the native build comes from the system; the Windows builds compile it from source.
if(WIN32)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VELKAN_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(VELKAN_GTEST_MAIN gtest_main)
else()
  find_package(GTest REQUIRED)
  set(VELKAN_GTEST_MAIN GTest::gtest_main)
endif()
include(GoogleTest)

# Every test program parses GoogleTest, the standard library and, on Windows, windows.h: with
# mingw-w64 that is about two seconds of each test source. They are compiled once per build into
# a precompiled header that every test target reuses (same flags everywhere; a target whose flags
# made it unusable would be warned about by -Winvalid-pch and parse the headers as before).
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/test_pch/test_pch.cpp
  CONTENT "// Carries the test programs' precompiled header.\n")
add_library(velkan_test_pch OBJECT ${CMAKE_BINARY_DIR}/test_pch/test_pch.cpp)
if(WIN32)
  set(VELKAN_GTEST gtest)
  target_precompile_headers(velkan_test_pch PRIVATE <windows.h>)
else()
  set(VELKAN_GTEST GTest::gtest)
endif()
target_link_libraries(velkan_test_pch PRIVATE ${VELKAN_GTEST})
target_precompile_headers(velkan_test_pch PRIVATE
  <gtest/gtest.h>
  <algorithm> <atomic> <cstdint> <cstring> <functional> <memory> <stdexcept> <string> <vector>)

# Windows test programs start through scripts/lib/wine-lane, which puts each into the Wine
# environment (lane) that ctest gives it when the tests run in lanes (scripts/test); each test
# takes one lane (RESOURCE_GROUPS wine:1, ignored by a ctest run without a resource spec).
if(WIN32)
  set(VELKAN_WINE_LANE ${CMAKE_SOURCE_DIR}/scripts/lib/wine-lane)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELKAN_WINE_LANE} ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

# velkan_test_sources(TARGET): the target's sources start from the tests' precompiled header
# (which needs GoogleTest's include folder and definitions).
function(velkan_test_sources target)
  target_precompile_headers(${target} REUSE_FROM velkan_test_pch)
  target_link_libraries(${target} PRIVATE ${VELKAN_GTEST})
endfunction()

# The 32-bit release build runs only the programs labelled "release" (its split, join and
# end-to-end tests); those labelled "processor" also, where the processor is emulated, once more
# on one without carry-less multiplication or SSSE3, as their code takes other paths there. The
# target release_tests builds every "release" program with what it starts. A test that is not a
# velkan_add_test program takes the label with set_tests_properties and its programs with
# add_dependencies(release_tests ...).
add_custom_target(release_tests)

# velkan_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [NO_MAIN] [DISPLAY] [COST SECONDS]
#                 [LABELS release processor])
# One test program. Natively each case is its own ctest entry (listed at test time). Under Wine a
# program is one entry that runs all its cases in one process: starting a Windows process costs
# about half a second there, more than most cases take. Its output names every case.
# DISPLAY: every test of the program shows windows; without a display they are skipped, and
# under CI they fail.
# COST: about how long the program takes under Wine (64-bit), so that a first run, which has no
# times of its own yet, starts the longest ones first and the lanes end together.
function(velkan_add_test name)
  cmake_parse_arguments(T "NO_MAIN;DISPLAY" "COST" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  velkan_test_sources(${name})
  if(T_DISPLAY)
    target_link_libraries(${name} PRIVATE velkan_display_env)
  endif()
  if(T_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} gtest)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} ${VELKAN_GTEST_MAIN})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${VELKAN_COMMON_DIR})
  if(WIN32)
    # The shared test helpers (tests/common/files.h) convert paths through the base library.
    target_link_libraries(${name} PRIVATE velkan_base)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    # The 32-bit build's programs run on an emulated processor here, several times slower; a 64-bit
    # program that waits much longer than its slowest run (about a minute) will not end.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(timeout 600)
    else()
      set(timeout 240)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} RESOURCE_GROUPS "wine:1")
    if(T_COST)
      set_tests_properties(${name} PROPERTIES COST ${T_COST})
    endif()
    if(T_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
    if("release" IN_LIST T_LABELS)
      add_dependencies(release_tests ${name})
    endif()
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 120)
  endif()
endfunction()
