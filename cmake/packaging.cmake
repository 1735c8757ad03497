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

# The package's change log, compressed the same way.
set(ZORVA_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.Debian)
configure_file(packaging/changelog.Debian.in ${ZORVA_CHANGELOG} @ONLY)
add_custom_command(OUTPUT ${ZORVA_CHANGELOG}.gz
  COMMAND ${GZIP_EXECUTABLE} -9 -n -k -f ${ZORVA_CHANGELOG}
  DEPENDS ${ZORVA_CHANGELOG}
  COMMENT "Compressing the package's change log"
  VERBATIM)
add_custom_target(zorva_changelog ALL DEPENDS ${ZORVA_CHANGELOG}.gz)

# The compiler's version notes (.comment) say nothing to a user; the
# installed program goes without them.
install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zorva\" COMMAND_ERROR_IS_FATAL ANY)")

install(FILES ${ZORVA_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md packaging/copyright ${ZORVA_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Tags lintian is told to pass over, each with its reason.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  RENAME zorva)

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
  "learned; new vocabulary is written in a text editor or imported from"
  "delimited text, flashcard packages or KVTML. It needs a terminal of"
  "80x24 at least; its screen has a clickable command bar, in Spanish.")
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
# F1 and F4 open an editor (nano, else vi, else what EDITOR names); the web
# label opens a browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "nano | editor")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils")
# The package only. The source release is the `dist` target's; CPack's
# source packages (which packed the build folder, and their own output) are
# not offered: without CPackSourceConfig.cmake there is no package_source.
foreach(format RPM TBZ2 TGZ TXZ TZ ZIP)
  set(CPACK_SOURCE_${format} OFF)
endforeach()
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/CPackSourceConfig.unused.cmake)

include(CPack)
file(REMOVE ${CPACK_SOURCE_OUTPUT_CONFIG_FILE} ${CMAKE_CURRENT_BINARY_DIR}/CPackSourceConfig.cmake)

if(BUILD_TESTING)
  add_test(NAME man.lint COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/lint_man.py
    ${ZORVA_MAN_PAGE})
  set_tests_properties(man.lint PROPERTIES LABELS package)

  # The package is built once into its own directory and unpacked there; the
  # checks read it from that directory.
  set(ZORVA_DEB_DIR ${CMAKE_CURRENT_BINARY_DIR}/deb-test)
  set(ZORVA_DEB_CHECK ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/deb_check.py
    --build-dir ${CMAKE_CURRENT_BINARY_DIR} --out-dir ${ZORVA_DEB_DIR}
    --version ${PROJECT_VERSION} --title "Zorva ${PROJECT_VERSION}")
  add_test(NAME package.deb_build COMMAND ${ZORVA_DEB_CHECK} build)
  add_test(NAME package.deb_contents COMMAND ${ZORVA_DEB_CHECK} contents)
  add_test(NAME package.deb_unpacked_version COMMAND ${ZORVA_DEB_CHECK} unpacked-version)
  add_test(NAME package.deb_lintian COMMAND ${ZORVA_DEB_CHECK} lintian)
  add_test(NAME package.deb_hardening COMMAND ${ZORVA_DEB_CHECK} hardening)
  set_tests_properties(package.deb_build PROPERTIES FIXTURES_SETUP zorva_deb LABELS package TIMEOUT 300)
  set_tests_properties(package.deb_contents package.deb_unpacked_version package.deb_lintian package.deb_hardening
    PROPERTIES
    FIXTURES_REQUIRED zorva_deb LABELS package TIMEOUT 300)
endif()
