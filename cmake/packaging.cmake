# The man page, the documents that go with the program, and the Debian
# package made from the install rules: `cpack -G DEB` in the build directory
# gives zorva_<version>-1_<arch>.deb.

if(WIN32)
  return()
endif()

# zorva(1): the version filled in, then compressed as Debian ships man pages
# (-n keeps name and time out, so the same page gives the same bytes).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(ZORVA_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/man/zorva.1)
configure_file(man/zorva.1.in ${ZORVA_MAN_PAGE} @ONLY)
add_custom_command(OUTPUT ${ZORVA_MAN_PAGE}.gz
  COMMAND ${GZIP_EXECUTABLE} -9 -n -k -f ${ZORVA_MAN_PAGE}
  DEPENDS ${ZORVA_MAN_PAGE}
  COMMENT "Compressing the man page"
  VERBATIM)
add_custom_target(zorva_man ALL DEPENDS ${ZORVA_MAN_PAGE}.gz)

install(FILES ${ZORVA_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorva)
set(CPACK_PACKAGE_VENDOR "The Zorva developers")
set(CPACK_PACKAGE_CONTACT "Zorva developers <zorva@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# One string, lines kept short for package tools; CPack indents them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Zorva asks the entries of a vocabulary one at a time, the least known"
  "first, and judges the typed answer: any one translation counts, letter"
  "case aside. Entries are asked in alternating directions and retired once"
  "learned; new vocabulary is written in a text editor. The screen is an"
  "80x25 colour text screen with a clickable command bar, in Spanish.")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
# Library dependencies as dpkg-shlibdeps finds them in the binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)

if(BUILD_TESTING)
  find_program(ZORVA_PYTHON NAMES python3 REQUIRED)

  add_test(NAME man.lint COMMAND ${ZORVA_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/lint_man.py
    ${ZORVA_MAN_PAGE})
  set_tests_properties(man.lint PROPERTIES LABELS package)

  # The package is built once into its own directory and unpacked there; the
  # checks read it from that directory.
  set(ZORVA_DEB_DIR ${CMAKE_CURRENT_BINARY_DIR}/deb-test)
  set(ZORVA_DEB_CHECK ${ZORVA_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/deb_check.py
    --build-dir ${CMAKE_CURRENT_BINARY_DIR} --out-dir ${ZORVA_DEB_DIR}
    --version ${PROJECT_VERSION} --title "Zorva ${PROJECT_VERSION}")
  add_test(NAME package.deb_build COMMAND ${ZORVA_DEB_CHECK} build)
  add_test(NAME package.deb_contents COMMAND ${ZORVA_DEB_CHECK} contents)
  add_test(NAME package.deb_unpacked_version COMMAND ${ZORVA_DEB_CHECK} unpacked-version)
  set_tests_properties(package.deb_build PROPERTIES FIXTURES_SETUP zorva_deb LABELS package TIMEOUT 300)
  set_tests_properties(package.deb_contents package.deb_unpacked_version PROPERTIES
    FIXTURES_REQUIRED zorva_deb LABELS package TIMEOUT 60)
endif()
