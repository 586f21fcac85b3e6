# Where `cmake --install` and the Debian package put Onirka, so that desktops list it,
# software centres describe it and icon themes find its picture.
include(GNUInstallDirs)

# One id names the desktop entry and the metainfo file: AppStream links the two through
# <launchable>, and a mismatch hides the program from software centres.
set(ONIRKA_APP_ID io.github.onirka.Onirka)

install(TARGETS onirka RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/onirka.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${ONIRKA_APP_ID}.desktop)
install(FILES ${PROJECT_SOURCE_DIR}/resources/onirka.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME ${ONIRKA_APP_ID}.metainfo.xml)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icon/onirka.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)

# The Debian package (`make package`).
set(CPACK_PACKAGE_NAME onirka)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zespół Onirki")
set(CPACK_PACKAGE_CONTACT "Zespół Onirki <onirka@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small Polish dream dictionary")
# Without this CPack would describe the package with its own placeholder text; the lines
# are wrapped because Debian wants the long description short of 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
  "Onirka is a small desktop dream dictionary (sennik). Type the name of a
thing seen in a dream and it shows what the thing foretells, from a list
of symbols kept inside the program. The dictionary's texts are in Polish.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# Debian files fortune tellers and other pastimes under games.
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads the libraries the program really links, so the dependencies follow
# the build machine's libraries instead of a list that goes stale.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The usual build keeps debugging symbols; users do not need them in the package.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
