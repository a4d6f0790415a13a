# GoogleTest for the native build comes from the system; the Windows builds compile it from source.
if(WIN32)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(VELKAN_GTEST_MAIN gtest_main)
else()
  find_package(GTest REQUIRED)
  set(VELKAN_GTEST_MAIN GTest::gtest_main)
endif()
include(GoogleTest)

# velkan_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [NO_MAIN] [DISPLAY])
# One test program. Natively each case is its own ctest entry (listed at test time). Under Wine a
# program is one entry that runs all its cases in one process: starting a Windows process costs
# about half a second there, more than most cases take. Its output names every case.
# DISPLAY: every test of the program shows windows; without a display they are skipped, and
# under CI they fail.
function(velkan_add_test name)
  cmake_parse_arguments(T "NO_MAIN;DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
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
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 120)
  endif()
endfunction()
