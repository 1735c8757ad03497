# Settings that the Linux build (CMakeLists.txt) and the Windows console
# build (cmake/windows.cmake) share: the warnings, the sanitizers, Python for
# the test scripts, the version header and the program's own logic.

option(ZORVA_WERROR "Treat compiler warnings as errors" OFF)
set(ZORVA_SANITIZERS "" CACHE STRING
  "Sanitizers for every target, as -fsanitize= takes them (e.g. address,undefined); empty for none")

# The warnings our own code is held to, set on each of our targets (never on
# code built from elsewhere, such as GoogleTest's sources).
add_library(zorva_warnings INTERFACE)
target_compile_options(zorva_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wcast-qual -Wformat=2
  -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough -Wmissing-declarations
  $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond -Wlogical-op>
  # GCC 12 reports overlaps that cannot be in std::string's own code (an
  # assignment or + of a literal, inlined), GCC bug 105329: the warning is
  # left to the other compilers there.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>
  $<$<BOOL:${ZORVA_WERROR}>:-Werror>)

# Gives each of our targets the warnings above, and the hardening where the
# system has it (cmake/hardening.cmake).
function(zorva_checked)
  foreach(target ${ARGN})
    target_link_libraries(${target} PRIVATE zorva_warnings $<TARGET_NAME_IF_EXISTS:zorva_hardening>)
  endforeach()
endfunction()

if(ZORVA_SANITIZERS)
  # Halt at the first report, so that no finding scrolls past in a passing run.
  add_compile_options(-fsanitize=${ZORVA_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZORVA_SANITIZERS})
endif()

# Python, wherever it is installed: the build makes the table of HTML's
# character references from its html module, and runs the test scripts.
find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)
set(ZORVA_HTML_ENTITIES ${PROJECT_BINARY_DIR}/generated/text/html_entities.inc)
add_custom_command(OUTPUT ${ZORVA_HTML_ENTITIES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/text
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/gen_html_entities.py ${ZORVA_HTML_ENTITIES}
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/gen_html_entities.py
  COMMENT "Character references of HTML")

# The version text, from the project version.
configure_file(${PROJECT_SOURCE_DIR}/src/frame/version.h.in ${PROJECT_BINARY_DIR}/generated/frame/version.h @ONLY)

# The program's own logic: everything but the back ends and the entry.
file(GLOB ZORVA_LOGIC_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/frame/*.cpp ${PROJECT_SOURCE_DIR}/src/store/*.cpp
  ${PROJECT_SOURCE_DIR}/src/drill/*.cpp ${PROJECT_SOURCE_DIR}/src/console/*.cpp
  ${PROJECT_SOURCE_DIR}/src/text/*.cpp ${PROJECT_SOURCE_DIR}/src/external/*.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/*.cpp)
list(REMOVE_ITEM ZORVA_LOGIC_SOURCES ${PROJECT_SOURCE_DIR}/src/frame/entry.cpp)
add_library(zorva_logic OBJECT ${ZORVA_LOGIC_SOURCES} ${ZORVA_HTML_ENTITIES})
target_include_directories(zorva_logic PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
zorva_checked(zorva_logic)

# The unit tests' sources, both systems: tests/e2e/ holds scripts and the
# programs they drive, tests/win/ the tests of the Windows back ends,
# tests/fuzz/ the fuzz targets.
file(GLOB_RECURSE ZORVA_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*.cpp)
list(FILTER ZORVA_TEST_SOURCES EXCLUDE REGEX "/tests/(e2e|win|fuzz)/")
