# The Debian package: `cpack -G DEB` in the build folder gives kanalkit_VERSION-1_ARCH.deb with
# everything the install rules put in place, under /usr, with the copyright file and the
# changelog that Debian's policy asks for. dpkg-shlibdeps (from dpkg-dev) finds the Qt runtime
# packages the programs link against and makes them the dependencies. lintian accepts it
# without errors or warnings (tests/install/deb_check.sh).
set(KANALKIT_DEB_MAINTAINER "KANALKIT developers <kanalkit@example.org>"
  CACHE STRING "Maintainer field of the Debian package; a packager puts a real address here")
# The project has no web address of its own yet: the Apps entry then names none.
set(KANALKIT_WEB_ADDRESS ""
  CACHE STRING "The project's web address, for the Windows Apps entry (empty: none)")
# The packaging's own revision: the package is built from released sources, not native.
set(KANALKIT_DEB_RELEASE 1)
set(KANALKIT_DEB_VERSION ${PROJECT_VERSION}-${KANALKIT_DEB_RELEASE})

if(NOT WIN32)
  set(doc_dir share/doc/kanalkit)
  install(FILES packaging/copyright DESTINATION ${doc_dir})
  # The owner's guide in German, as on Windows (there in Windows-1252 with CR LF, here UTF-8).
  install(FILES packaging/LIESMICH.txt DESTINATION ${doc_dir})
  configure_file(packaging/changelog.Debian.in ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian @ONLY)
  kanalkit_gzip(${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian ${doc_dir})
  install(FILES packaging/lintian-overrides DESTINATION share/lintian/overrides RENAME kanalkit)
endif()

set(CPACK_PACKAGE_NAME kanalkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KANALKIT_DEB_RELEASE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read and write the memory channels of a Yaesu FT-857D")
# Lines of at most 80 characters, as the package tools show them.
set(CPACK_PACKAGE_DESCRIPTION "KANALKIT reads the 210 memory channels of a Yaesu FT-857D over its
CAT cable into a table that can be edited in a spreadsheet program, and writes
such a table back into the radio. kanalkit-table checks a table without a radio
and converts channel lists from and to CHIRP CSV; kanalkit-radio-sim simulates
the radio's CAT interface.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KANALKIT_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's German texts for the file dialog and the message box buttons.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)
