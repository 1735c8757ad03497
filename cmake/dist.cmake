# The source release: `cmake --build build --target dist` makes
# zorva-VERSION.tar.gz in the build folder from the commit checked out,
# every tracked file under zorva-VERSION/ and nothing else. git archive
# dates every member with the commit's time and gzip -n leaves out name and
# time, so the same commit gives the same bytes.
#
# Run as a script (cmake -P) by the target below.
if(CMAKE_SCRIPT_MODE_FILE)
  string(REGEX REPLACE "\\.gz$" "" tar "${OUTPUT}")
  # The sources being built are trusted to be packed, whoever owns the
  # checkout (a clone made by another user, as root builds it).
  execute_process(COMMAND "${GIT}" -c "safe.directory=${SOURCE}" -C "${SOURCE}" archive --format=tar
      --prefix=${PREFIX}/ -o "${tar}" HEAD
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${GZIP}" -9 -n -f "${tar}" COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "Made ${OUTPUT}")
  return()
endif()

find_package(Git QUIET)
find_program(GZIP_EXECUTABLE gzip)
set(ZORVA_DIST_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
if(GIT_FOUND AND GZIP_EXECUTABLE AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -DGIT=${GIT_EXECUTABLE} -DGZIP=${GZIP_EXECUTABLE} -DSOURCE=${PROJECT_SOURCE_DIR}
      -DPREFIX=${ZORVA_DIST_NAME} -DOUTPUT=${PROJECT_BINARY_DIR}/${ZORVA_DIST_NAME}.tar.gz
      -P ${PROJECT_SOURCE_DIR}/cmake/dist.cmake
    COMMENT "Packing the source release ${ZORVA_DIST_NAME}.tar.gz"
    VERBATIM)
else()
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -E echo "dist: needs git, gzip and a git checkout of the sources"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()

# The release made and checked, then built and unit-tested from an empty
# folder; alone, as it builds everything once more.
if(BUILD_TESTING AND NOT CMAKE_CROSSCOMPILING AND GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  add_test(NAME package.dist COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/package/dist_check.py
    --build-dir ${PROJECT_BINARY_DIR} --source-dir ${PROJECT_SOURCE_DIR} --version ${PROJECT_VERSION})
  set_tests_properties(package.dist PROPERTIES LABELS package RUN_SERIAL TRUE TIMEOUT 1800)
endif()
