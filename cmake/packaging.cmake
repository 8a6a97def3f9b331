# The Debian package: cpack -G DEB in the build folder makes
# quenda_VERSION_ARCH.deb of what cmake --install installs, laid out under
# /usr as Debian policy wants it.
#
# What only a package carries is done to cpack's staging tree by
# debian/stage.cmake once the install has run, so that a plain
# cmake --install stays as it is: the manual pages compressed, the
# programs' compiler notes dropped, and the copyright file and changelog
# every Debian package has.

# The dependencies are read from the programs by dpkg-shlibdeps; a package
# without them would install and then not start.
find_program(QUENDA_GZIP gzip)
find_program(QUENDA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT QUENDA_GZIP OR NOT QUENDA_DPKG_SHLIBDEPS OR NOT CMAKE_STRIP)
  message(STATUS "No gzip, strip or dpkg-shlibdeps (Debian: dpkg-dev): no Debian package")
  return()
endif()

set(QUENDA_PACKAGE_MAINTAINER "Ostwerk <${QUENDA_MAKER_EMAIL}>" CACHE STRING
    "The Debian package's maintainer, name <address>")

set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${packaging_dir}/copyright @ONLY)
# A new version needs its entry in debian/changelog.in, as in HISTORY.TXT and
# the metainfo; the package test holds them to the project's version.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${packaging_dir}/changelog @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenda)
set(CPACK_PACKAGE_VENDOR Ostwerk)
set(CPACK_PACKAGE_CONTACT "${QUENDA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tag editor for SPC sound files")
set(CPACK_PACKAGE_DESCRIPTION
"Quenda shows the ID666 tag and the xid6 chunk of thousands of SPC sound
files, the memory images of the SNES SPC700 sound chip, in one list of
34 columns. Tags are fixed one row at a time or a whole column at once,
carried through tab-separated text and playlists, and written back
without losing a file. The window's texts are Japanese.

SPC files are read from folders, playlists and archives (RSN, RAR, 7z,
ZIP). The command-line tool quenda-cli lists, checks, exports and applies
the same tags in scripts, names files by a pattern of their tags, and
extracts SPC files from archives.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUENDA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUENDA_MAKER_URL}")
# The libraries the programs link come from dpkg-shlibdeps. The window
# also needs what Qt loads at run time: a platform plugin to open on a
# screen, and Qt's own Japanese texts for its standard dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-ipafont-gothic")

# The staging step's inputs; cpack hands every CPACK_ variable to it.
set(CPACK_QUENDA_GZIP "${QUENDA_GZIP}")
set(CPACK_QUENDA_STRIP "${CMAKE_STRIP}")
set(CPACK_QUENDA_PACKAGING_DIR "${packaging_dir}")
set(CPACK_QUENDA_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_QUENDA_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/quenda")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/stage.cmake)

include(CPack)
set(QUENDA_DEBIAN_PACKAGE ON)
