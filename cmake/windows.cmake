# The Windows console build, cross-built with cmake/mingw-w64-x86_64.cmake:
# the same logic sources, with the Windows back ends behind the platform
# headers. Test programs run under wine (scripts/wine-run.sh), each build
# with a wine prefix of its own.

configure_file(src/frame/version.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/frame/version.h @ONLY)

file(GLOB ZORVA_LOGIC_SOURCES CONFIGURE_DEPENDS
  src/frame/*.cpp src/store/*.cpp src/drill/*.cpp src/console/*.cpp
  src/text/*.cpp src/external/*.cpp src/platform/*.cpp)
list(REMOVE_ITEM ZORVA_LOGIC_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/src/frame/entry.cpp
  # The terminal's key decoder, which reads ncurses codes; the console has its own.
  ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/keys.cpp)
add_library(zorva_logic OBJECT ${ZORVA_LOGIC_SOURCES})
target_include_directories(zorva_logic PUBLIC src ${CMAKE_CURRENT_BINARY_DIR}/generated)
# The same objects as an archive, from which a program takes only the parts
# it calls: the test programs need no files or child-program back end.
add_library(zorva_logic_parts STATIC $<TARGET_OBJECTS:zorva_logic>)

# Console records to DOS codes: pure, also built into the Linux tests.
add_library(zorva_win_codes OBJECT src/platform/win/console_codes.cpp)
target_include_directories(zorva_win_codes PUBLIC src)

# The console back end: screen, keyboard, mouse, cursor shape, date.
file(GLOB ZORVA_WIN_SOURCES CONFIGURE_DEPENDS src/platform/win/*.cpp)
list(REMOVE_ITEM ZORVA_WIN_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/win/console_codes.cpp)
add_library(zorva_win OBJECT ${ZORVA_WIN_SOURCES})
target_include_directories(zorva_win PUBLIC src ${CMAKE_CURRENT_BINARY_DIR}/generated)

set(ZORVA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
  /usr/bin/env ZORVA_WINEPREFIX=${ZORVA_WINEPREFIX} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/wine-run.sh)

if(BUILD_TESTING)
  enable_testing()
  set(ZORVA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built for the target")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZORVA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # The unit tests that need neither files nor child programs, and those of
  # the Windows back ends.
  file(GLOB ZORVA_WIN_TEST_SOURCES CONFIGURE_DEPENDS tests/win/*.cpp)
  add_executable(zorva_win_tests
    ${ZORVA_WIN_TEST_SOURCES}
    tests/platform/win_console_codes_test.cpp
    tests/platform/cp850_test.cpp
    tests/text/short_text_test.cpp
    src/platform/win/clock.cpp)
  target_include_directories(zorva_win_tests PRIVATE tests)
  target_link_libraries(zorva_win_tests PRIVATE zorva_win_codes zorva_logic_parts gtest gtest_main)
  include(GoogleTest)
  gtest_discover_tests(zorva_win_tests TEST_PREFIX "wine." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)

  # The console back end in a real console: wine's, drawn in tmux.
  add_executable(console_harness tests/e2e/win/console_harness.cpp)
  target_link_libraries(console_harness PRIVATE zorva_win zorva_win_codes zorva_logic_parts)
  add_executable(console_inject tests/e2e/win/console_inject.cpp)
  add_test(NAME e2e.wine_console COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/win/test_wine_console.py)
  set_tests_properties(e2e.wine_console PROPERTIES
    ENVIRONMENT "ZORVA_WIN_HARNESS=$<TARGET_FILE:console_harness>;ZORVA_WIN_INJECT=$<TARGET_FILE:console_inject>;ZORVA_WINE_RUN=${CMAKE_CURRENT_SOURCE_DIR}/scripts/wine-run.sh;ZORVA_WINEPREFIX=${ZORVA_WINEPREFIX}"
    TIMEOUT 300)
endif()
