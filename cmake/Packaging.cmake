# The Debian package: `cpack -G DEB` in the build folder gives kanalkit_VERSION_ARCH.deb with
# everything the install rules put in place, under /usr. dpkg-shlibdeps (from dpkg-dev) finds
# the Qt runtime packages the programs link against and makes them the dependencies.
set(KANALKIT_MAINTAINER "KANALKIT developers <kanalkit@localhost>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME kanalkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read and write the memory channels of a Yaesu FT-857D")
set(CPACK_PACKAGE_DESCRIPTION "KANALKIT reads the 210 memory channels of a Yaesu FT-857D \
over its CAT cable into a table that can be edited in a spreadsheet program, and writes such a \
table back into the radio. kanalkit-table checks a table without a radio and converts channel \
lists from and to CHIRP CSV; kanalkit-radio-sim simulates the radio's CAT interface.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KANALKIT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's German texts for the file dialog and the message box buttons.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)
