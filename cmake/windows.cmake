# The Windows console build, cross-built with cmake/mingw-w64-x86_64.cmake:
# zorva.exe from the same logic sources, with the Windows back ends behind
# the platform headers. Test programs run under wine (scripts/wine-run.sh),
# each build with a wine prefix of its own.

# The version header, the logic library and the warnings come from
# cmake/common.cmake.

# No mingw-w64 builds of SQLite, libzip, libzstd or expat in Debian: the
# formats that need them are absent, and the command line says so.
add_library(zorva_formats STATIC src/formats/names.cpp src/formats/absent.cpp)
target_include_directories(zorva_formats PUBLIC src)
target_link_libraries(zorva_logic PUBLIC zorva_formats)
zorva_checked(zorva_formats)

# The same objects as an archive, from which a program takes only the parts
# it calls: the console harness needs no files or child-program back end.
add_library(zorva_logic_parts STATIC $<TARGET_OBJECTS:zorva_logic>)

# Pure code: console records to DOS codes, Windows errors to DOS numbers;
# also built into the Linux tests.
add_library(zorva_win_codes OBJECT src/platform/win/console_codes.cpp src/platform/win/dos_errors.cpp)
target_include_directories(zorva_win_codes PUBLIC src)

# The console back end: screen, keyboard, mouse, cursor shape, date.
add_library(zorva_win_console OBJECT src/platform/win/console.cpp src/platform/win/clock.cpp)
target_include_directories(zorva_win_console PUBLIC src ${CMAKE_CURRENT_BINARY_DIR}/generated)

# Files, child programs, the console's control events, the process, and
# canonical composition (NormalizeString, in normaliz).
add_library(zorva_win_base OBJECT
  src/platform/win/files.cpp src/platform/win/programs.cpp src/platform/win/signals.cpp
  src/platform/win/process.cpp src/platform/win/wide.cpp src/platform/win/lines.cpp)
target_include_directories(zorva_win_base PUBLIC src ${CMAKE_CURRENT_BINARY_DIR}/generated)
add_library(zorva_win_unicode OBJECT src/platform/win/unicode.cpp)
target_include_directories(zorva_win_unicode PUBLIC src)
target_link_libraries(zorva_win_unicode PUBLIC normaliz)
# The Win32 calls under the file layer; tests link their own, which can fail
# the Nth call or end the process there.
add_library(zorva_win_os OBJECT src/platform/win/os/os_calls.cpp)
target_include_directories(zorva_win_os PUBLIC src)
# NtCreateFile, for opens relative to a held folder's handle.
target_link_libraries(zorva_win_os PUBLIC ntdll)
zorva_checked(zorva_win_codes zorva_win_console zorva_win_base zorva_win_os)

# The program, linked statically (the toolchain's -static): it runs alone.
add_executable(zorva src/frame/entry.cpp)
target_link_libraries(zorva PRIVATE zorva_logic zorva_win_base zorva_win_unicode zorva_win_os zorva_win_console
  zorva_win_codes)
zorva_checked(zorva)

set(ZORVA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_COMMAND} -E env ZORVA_WINEPREFIX=${ZORVA_WINEPREFIX} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/wine-run.sh)

if(BUILD_TESTING)
  enable_testing()
  set(ZORVA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built for the target")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZORVA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)

  # The unit tests: every one of the Linux build's that is the same on both
  # systems, through the scripted console and the Windows files and
  # child-program back ends, and those of the Windows back ends (tests/win/).
  set(ZORVA_WIN_TEST_SOURCES ${ZORVA_TEST_SOURCES})
  # Linux only, whole files:
  list(REMOVE_ITEM ZORVA_WIN_TEST_SOURCES
    # the POSIX system calls, made to fail or to stop the process (fork)
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/faulty_os.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/platform/files_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/store/injected_faults_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/store/crash_safety_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/store/import_recovery_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/drill/learned_step_stops_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/drill/study_log_stops_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/child_posix.cpp
    # read-only mounts
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/store/vocab_file_mount_test.cpp
    # shell scripts as children, POSIX signals, stand-in editors, locales and
    # the UTF-8 copy (there is none on Windows)
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/platform/programs_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/external/launch_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/external/editor_copy_test.cpp
    # ncurses key codes
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/platform/term/key_decode_test.cpp
    # the POSIX side of tests/support/os_helpers.h
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/os_helpers_posix.cpp)
  # Linux only, single tests in the files above: symbolic links (wine makes
  # none), POSIX permission bits beyond read-only, the stand-in editor and
  # its UTF-8 copy.
  set(ZORVA_LINUX_ONLY_TESTS
    LearnedCopyFileTest.StaleTemporaryFileIsReplacedNotFollowed
    StudyListTest.ListReplacesTheFileALinkNames
    SortByHitsTest.StaleTemporaryLinkIsNotFollowed
    PurgeLearnedTest.StaleTemporaryLinkIsNotFollowed
    PurgeLearnedTest.ReplacedFileKeepsItsAccessRights
    MainSequence.EscLeavesNoEditorsCopyBehind
    ImportTest.WordsSavedIntoAStandInEditorsCopyComeInFirst
    ExchangeTest.TheDeckCheckedIsTheDeckRead)
  list(JOIN ZORVA_LINUX_ONLY_TESTS ":" ZORVA_LINUX_ONLY_FILTER)

  add_executable(zorva_win_tests ${ZORVA_WIN_TEST_SOURCES}
    tests/win/os_helpers_win.cpp tests/win/faulty_win_os.cpp tests/win/self.cpp
    tests/win/files_win_test.cpp tests/win/programs_win_test.cpp
    src/platform/scripted/scripted.cpp)
  target_include_directories(zorva_win_tests PRIVATE tests)
  target_compile_definitions(zorva_win_tests PRIVATE ZORVA_TESTS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
  target_link_libraries(zorva_win_tests PRIVATE zorva_logic zorva_win_base zorva_win_unicode zorva_win_codes gtest ntdll)
  zorva_checked(zorva_win_tests)
  # The code page tests check against Python's codecs, which a program under
  # wine cannot run: their table is made here, and found on wine's drive Z:,
  # the root of this system.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/codecs.txt
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/text/codecs.py > ${CMAKE_BINARY_DIR}/codecs.txt
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/text/codecs.py)
  # So are the character references, decoded by Python's html module; the
  # tests find them beside the code page table.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/html_cases.txt
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/text/html_cases.py > ${CMAKE_BINARY_DIR}/html_cases.txt
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/text/html_cases.py)
  add_custom_target(zorva_codec_table DEPENDS ${CMAKE_BINARY_DIR}/codecs.txt ${CMAKE_BINARY_DIR}/html_cases.txt)
  add_dependencies(zorva_win_tests zorva_codec_table)
  gtest_discover_tests(zorva_win_tests TEST_PREFIX "wine." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    TEST_FILTER "-${ZORVA_LINUX_ONLY_FILTER}"
    PROPERTIES TIMEOUT 300 ENVIRONMENT "ZORVA_CODEC_TABLE=Z:${CMAKE_BINARY_DIR}/codecs.txt")

  # The programs those tests start as children: a copy of this one stands in
  # for NOTEPAD.EXE and EXPLORER.EXE and records its calls.
  add_executable(fake_program tests/win/fake_program.cpp)
  target_link_libraries(fake_program PRIVATE shell32)
  zorva_checked(fake_program)
  add_dependencies(zorva_win_tests fake_program)

  # The real date through the system clock.
  add_executable(zorva_win_clock_tests tests/win/clock_test.cpp src/platform/win/clock.cpp)
  target_include_directories(zorva_win_clock_tests PRIVATE src)
  target_link_libraries(zorva_win_clock_tests PRIVATE gtest gtest_main)
  zorva_checked(zorva_win_clock_tests)
  gtest_discover_tests(zorva_win_clock_tests TEST_PREFIX "wine." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)

  # The program needs none of the compiler's own libraries beside it.
  add_test(NAME win.zorva_runs_alone
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/win/check_imports.py $<TARGET_FILE:zorva>)

  # The console back end in a real console: wine's, drawn in tmux.
  add_executable(console_harness tests/e2e/win/console_harness.cpp src/platform/win/signals.cpp)
  target_link_libraries(console_harness PRIVATE zorva_win_console zorva_win_codes zorva_logic_parts zorva_win_unicode)
  add_executable(console_inject tests/e2e/win/console_inject.cpp)
  target_link_libraries(console_inject PRIVATE shell32)
  zorva_checked(console_harness console_inject)
  set(ZORVA_WINE_E2E_ENV
    "ZORVA_WIN_HARNESS=$<TARGET_FILE:console_harness>;ZORVA_WIN_INJECT=$<TARGET_FILE:console_inject>;ZORVA_WINE_RUN=${CMAKE_CURRENT_SOURCE_DIR}/scripts/wine-run.sh;ZORVA_WINEPREFIX=${ZORVA_WINEPREFIX};ZORVA_WIN_BIN=$<TARGET_FILE:zorva>;ZORVA_WIN_FAKE=$<TARGET_FILE:fake_program>")
  file(GLOB ZORVA_WINE_E2E_TESTS CONFIGURE_DEPENDS tests/e2e/win/test_*.py)
  foreach(script ${ZORVA_WINE_E2E_TESTS})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME e2e.${name} COMMAND ${Python3_EXECUTABLE} ${script})
    set_tests_properties(e2e.${name} PROPERTIES ENVIRONMENT "${ZORVA_WINE_E2E_ENV}" TIMEOUT 300)
  endforeach()
  # zorva.exe beside the Linux build on the same files: run by the test
  # command once both are built (ZORVA_BIN, ZORVA_CROSS=1), where a missing
  # build fails; the Windows workflow alone leaves it out.
  add_test(NAME cross.beside_linux
    COMMAND ${Python3_EXECUTABLE} -m unittest
      test_wine_zorva.WineZorva.test_first_run_writes_every_file_as_the_linux_build_does test_wine_decks
      test_wine_plain.WinePlain.test_redirected_input_gives_the_files_and_transcript_of_the_linux_build
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/win)
  set_tests_properties(cross.beside_linux PROPERTIES ENVIRONMENT "${ZORVA_WINE_E2E_ENV}" LABELS cross TIMEOUT 300)
endif()
